// GoogleTest before Xlib, whose macros clash with its names.
#include <gtest/gtest.h>

#include "host/vendor_requests.h"
#include "tests/editor_x11/host_process.h"
#include "tests/toolkit/xvfb_server.h"
#include "tools/talvir-host/plugin_host.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <cstdlib>
#include <dlfcn.h>
#include <string>
#include <sys/stat.h>
#include <thread>

// The editor of Talvir.vst3 embedded by talvir-host editor in its X11 window on Xvfb, its
// events and its idle run by our host's run loop: it paints, a dial drag reaches the host as
// begin, perform and end edit, and the host's scale gives the size before it opens and, while
// it is open, makes the view ask its frame for the new size.
namespace {

void pause(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

bool isColour(Display* display, int x, int y, int r, int g, int b) {
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) {
        return false;
    }
    const unsigned long p = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return int((p >> 16) & 0xff) == r && int((p >> 8) & 0xff) == g && int(p & 0xff) == b;
}

class Vst3EditorOnX11 : public ::testing::Test {
protected:
    void SetUp() override {
        // No user's zoom: the host's scale decides.
        const std::string config = std::string(TALVIR_TEST_OUTPUT_DIR) + "/vst3_editor_config";
        mkdir(config.c_str(), 0700);
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        ASSERT_TRUE(server.start("2048x768x24")) << "Xvfb could not be started";
        display = XOpenDisplay(server.displayName().c_str());
        ASSERT_NE(display, nullptr);
    }
    void TearDown() override {
        if (display) {
            XCloseDisplay(display);
        }
    }
    CXvfbServer server;
    Display* display = nullptr;
};

TEST_F(Vst3EditorOnX11, DialDragReachesTheHostAsAnEdit) {
    CHostProcess host;
    ASSERT_TRUE(host.start({TALVIR_HOST_TOOL, "editor", TALVIR_VST3_BUNDLE}));
    std::string line;
    ASSERT_TRUE(host.waitForPrefix("editor open:", 20000, &line));
    EXPECT_NE(line.find("\"Talvir\" 851 x 311"), std::string::npos) << line;
    for (int i = 0; i < 200 && !isColour(display, 11, 200, 192, 192, 192); ++i) {
        pause(25);
    }
    ASSERT_TRUE(isColour(display, 11, 200, 192, 192, 192)) << "the editor did not paint";

    const size_t first = host.lineCount();
    auto move = [&](int x, int y) {
        XTestFakeMotionEvent(display, 0, x, y, CurrentTime);
        XSync(display, False);
        pause(40);
    };
    auto button = [&](bool down) {
        XTestFakeButtonEvent(display, 1, down ? True : False, CurrentTime);
        XSync(display, False);
        pause(80);
    };
    // The "Volume" dial's centre, then round towards its right.
    move(45, 179);
    button(true);
    move(55, 165);
    move(70, 160);
    move(80, 175);
    button(false);
    ASSERT_TRUE(host.waitForPrefix("end edit index=35", 10000));
    std::vector<std::string> changes;
    for (const std::string& l : host.linesFrom(first)) {
        if (l.rfind("automate ", 0) == 0 || l.rfind("begin edit ", 0) == 0 ||
            l.rfind("end edit ", 0) == 0) {
            changes.push_back(l);
        }
    }
    ASSERT_GE(changes.size(), 3u);
    EXPECT_EQ(changes.front().rfind("begin edit index=35 ", 0), 0u) << changes.front();
    EXPECT_EQ(changes.back().rfind("end edit index=35 ", 0), 0u) << changes.back();
    int automated = 0;
    for (const std::string& l : changes) {
        automated += l.rfind("automate index=35 ", 0) == 0;
    }
    EXPECT_GT(automated, 0);
    // The display text the host reads back is the plug-in's, with the unit.
    EXPECT_NE(changes[1].find(" dB\""), std::string::npos) << changes[1];

    host.signal(SIGINT);
    EXPECT_EQ(host.wait(10000), 0);
}

TEST_F(Vst3EditorOnX11, TheHostsScaleGivesTheSize) {
    const struct {
        const char* scale;
        const char* size;
    } cases[] = {{"2", "\"Talvir\" 1702 x 622"}, {"1.5", "\"Talvir\" 1277 x 467"}};
    for (const auto& c : cases) {
        CHostProcess host;
        ASSERT_TRUE(
            host.start({TALVIR_HOST_TOOL, "editor", TALVIR_VST3_BUNDLE, "--scale", c.scale}));
        std::string line;
        ASSERT_TRUE(host.waitForPrefix("editor open:", 20000, &line)) << c.scale;
        EXPECT_NE(line.find(c.size), std::string::npos) << line;
        host.signal(SIGINT);
        EXPECT_EQ(host.wait(10000), 0);
    }
}

TEST_F(Vst3EditorOnX11, AZoomWhileOpenAsksTheHostForTheSize) {
    // The font libraries the editor brings in keep their configuration until the process ends,
    // as in a host: the plug-in stays mapped.
    const std::string library =
        std::string(TALVIR_VST3_BUNDLE) + "/Contents/x86_64-linux/Talvir.so";
    ASSERT_NE(dlopen(library.c_str(), RTLD_NOW | RTLD_NODELETE), nullptr);
    CPluginHost host;
    ASSERT_TRUE(host.load(TALVIR_VST3_BUNDLE)) << host.error();
    std::vector<std::pair<int, int>> asked;
    host.setWindowSizer([&asked](int width, int height) {
        asked.emplace_back(width, height);
        return true;
    });
    host.dispatch(effOpen);
    host.dispatch(effVendorSpecific, kEditorScaleIndex, kEditorScaleValue, nullptr, 1.0f);
    ERect* rect = nullptr;
    host.dispatch(effEditGetRect, 0, 0, &rect);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->right - rect->left, 851);
    EXPECT_EQ(rect->bottom - rect->top, 311);
    const Window parent =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 2000, 700, 0, 0, 0);
    XMapWindow(display, parent);
    XSync(display, False);
    ASSERT_EQ(host.dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(parent)), 1);
    EXPECT_TRUE(asked.empty());

    host.dispatch(effVendorSpecific, kEditorScaleIndex, kEditorScaleValue, nullptr, 2.0f);
    for (int i = 0; i < 200 && asked.empty(); ++i) {
        host.dispatch(effEditIdle);
        pause(10);
    }
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], std::make_pair(1702, 622));
    host.dispatch(effEditClose);
    host.unload();
    XDestroyWindow(display, parent);
}

} // namespace
