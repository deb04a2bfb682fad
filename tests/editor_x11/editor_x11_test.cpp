// GoogleTest before Xlib, whose macros clash with its names.
#include <gtest/gtest.h>

#include "editor/instrument_editor.h"
#include "host_process.h"
#include "instrument/instrument_with_editor.h"
#include "tests/toolkit/xvfb_server.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

// The editor on a real X server: opened by talvir-host editor on the built library and used
// through synthetic pointer and key events, as a user would.
namespace {

void pause(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

intptr_t quietHost(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
    return opcode == audioMasterVersion ? 2400 : 0;
}

class EditorOnX11 : public ::testing::Test {
protected:
    void SetUp() override {
        // Wide enough for the whole editor window.
        ASSERT_TRUE(server.start("1024x768x24")) << "Xvfb could not be started";
        display = XOpenDisplay(server.displayName().c_str());
        ASSERT_NE(display, nullptr);
    }
    void TearDown() override {
        host.stop();
        if (display) {
            XCloseDisplay(display);
        }
    }

    // Starts talvir-host editor and waits until the window shows the editor.
    void startHost(const std::vector<std::string>& extra = {}) {
        std::vector<std::string> args{TALVIR_HOST_TOOL, "editor", TALVIR_PLUGIN_LIBRARY};
        args.insert(args.end(), extra.begin(), extra.end());
        ASSERT_TRUE(host.start(args));
        std::string line;
        ASSERT_TRUE(host.waitForPrefix("editor open:", 20000, &line));
        unsigned long id = 0;
        const char* at = std::strstr(line.c_str(), "window 0x");
        ASSERT_NE(at, nullptr) << line;
        std::sscanf(at, "window 0x%lx", &id);
        hostWindow = id;
        // The plate border of "Main" appears once the editor has painted.
        for (int i = 0; i < 200 && !isColour(11, 200, 192, 192, 192); ++i) {
            pause(25);
        }
        ASSERT_TRUE(isColour(11, 200, 192, 192, 192)) << "the editor did not paint";
    }

    bool isColour(int x, int y, int r, int g, int b) {
        XImage* image =
            XGetImage(display, DefaultRootWindow(display), x, y, 1, 1, AllPlanes, ZPixmap);
        if (!image) {
            return false;
        }
        const unsigned long p = XGetPixel(image, 0, 0);
        XDestroyImage(image);
        return int((p >> 16) & 0xff) == r && int((p >> 8) & 0xff) == g && int(p & 0xff) == b;
    }

    void move(int x, int y) {
        XTestFakeMotionEvent(display, 0, x, y, CurrentTime);
        XSync(display, False);
        pause(30);
    }
    void button(unsigned number, bool down) {
        XTestFakeButtonEvent(display, number, down ? True : False, CurrentTime);
        XSync(display, False);
        pause(60);
    }
    void click(int x, int y, unsigned number = 1) {
        move(x, y);
        button(number, true);
        button(number, false);
    }
    void key(KeySym symbol) {
        const KeyCode code = XKeysymToKeycode(display, symbol);
        XTestFakeKeyEvent(display, code, True, CurrentTime);
        XTestFakeKeyEvent(display, code, False, CurrentTime);
        XSync(display, False);
        pause(60);
    }

    // The parameter-change lines printed since line first.
    std::vector<std::string> changesFrom(size_t first) {
        std::vector<std::string> found;
        for (const std::string& line : host.linesFrom(first)) {
            if (line.rfind("automate ", 0) == 0 || line.rfind("begin edit ", 0) == 0 ||
                line.rfind("end edit ", 0) == 0) {
                found.push_back(line);
            }
        }
        return found;
    }

    CXvfbServer server;
    Display* display = nullptr;
    CHostProcess host;
    unsigned long hostWindow = 0;
};

TEST_F(EditorOnX11, HostWindowIsTheEditorsSizeAndName) {
    startHost();
    XWindowAttributes attributes{};
    ASSERT_TRUE(XGetWindowAttributes(display, hostWindow, &attributes));
    EXPECT_EQ(attributes.width, 851);
    EXPECT_EQ(attributes.height, 311);
    char* name = nullptr;
    ASSERT_TRUE(XFetchName(display, hostWindow, &name));
    EXPECT_STREQ(name, "Talvir");
    XFree(name);
    // Ctrl-C closes the editor and ends the host.
    host.signal(SIGINT);
    EXPECT_EQ(host.wait(10000), 0);
    EXPECT_TRUE(host.waitForPrefix("editor closed", 100));
}

TEST_F(EditorOnX11, DraggingADialReportsBeginAutomateAndEnd) {
    startHost();
    const size_t first = host.lineCount();
    // The "Volume" dial's centre, then round towards its right.
    move(45, 179);
    button(1, true);
    move(55, 165);
    move(70, 160);
    move(80, 175);
    button(1, false);
    ASSERT_TRUE(host.waitForPrefix("end edit index=35", 10000));
    const std::vector<std::string> changes = changesFrom(first);
    ASSERT_GE(changes.size(), 3u);
    EXPECT_EQ(changes.front().rfind("begin edit index=35 ", 0), 0u) << changes.front();
    EXPECT_EQ(changes.back().rfind("end edit index=35 ", 0), 0u) << changes.back();
    int automated = 0;
    for (const std::string& line : changes) {
        EXPECT_NE(line.find("index=35 "), std::string::npos) << line;
        automated += line.rfind("automate index=35 ", 0) == 0;
    }
    EXPECT_GT(automated, 0);
}

TEST_F(EditorOnX11, LowerHalfOfPolaritySendsAValueAboveOneHalf) {
    startHost();
    // The "Polarity" switch spans (355, 149) to (393, 175) in the window.
    click(374, 169);
    std::string line;
    ASSERT_TRUE(host.waitForPrefix("automate index=11 ", 10000, &line));
    float value = 0.0f;
    ASSERT_EQ(std::sscanf(line.c_str(), "automate index=11 value=%f", &value), 1) << line;
    EXPECT_GT(value, 0.5f);
}

TEST_F(EditorOnX11, ArtworkClicksAndEscapeSendNothing) {
    startHost();
    const size_t first = host.lineCount();
    click(60, 60);
    click(60, 60, 3);
    key(XK_Escape);
    host.drain(500);
    EXPECT_TRUE(changesFrom(first).empty());
    // The host is still there and closes normally.
    host.signal(SIGINT);
    EXPECT_EQ(host.wait(10000), 0);
}

TEST_F(EditorOnX11, ScreenshotIsWrittenAndTheHostEnds) {
    const std::string path = std::string(TALVIR_TEST_OUTPUT_DIR) + "/editor-screenshot.png";
    std::remove(path.c_str());
    startHost({"--screenshot", path, "--after", "0.5"});
    EXPECT_EQ(host.wait(20000), 0);
    FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    unsigned char signature[8] = {};
    EXPECT_EQ(std::fread(signature, 1, 8, file), 8u);
    std::fclose(file);
    EXPECT_EQ(std::memcmp(signature, "\x89PNG\r\n\x1a\n", 8), 0);
}

TEST_F(EditorOnX11, HostRefusesBadArgumentsWithoutHanging) {
    struct SCase {
        std::vector<std::string> args;
        int exitCode;
    };
    const SCase cases[] = {
        {{TALVIR_HOST_TOOL, "editor"}, 2},
        {{TALVIR_HOST_TOOL, "editor", "/nonexistent/library.so"}, 1},
        {{TALVIR_HOST_TOOL, "editor", TALVIR_PLUGIN_LIBRARY, "--program", "99"}, 2},
        {{TALVIR_HOST_TOOL, "editor", TALVIR_PLUGIN_LIBRARY, "--after", "soon"}, 2},
    };
    for (const SCase& c : cases) {
        CHostProcess bad;
        ASSERT_TRUE(bad.start(c.args));
        EXPECT_EQ(bad.wait(20000), c.exitCode) << c.args.back();
    }
}

// In-process on the same server: the editor in a real parent window, and bad parents.
TEST_F(EditorOnX11, EditorSurvivesBadParentsAndRepeatedRequests) {
    CInstrumentWithEditor instrument(quietHost);
    auto* editor = static_cast<CInstrumentEditor*>(instrument.getEditor());
    // A window id that does not exist: no window, the editor stays closed.
    EXPECT_EQ(editor->open(reinterpret_cast<void*>(uintptr_t(0x3fffff))), 0);
    EXPECT_FALSE(editor->isOpen());
    editor->idle();
    VstKeyCode key{'a', 0, 0};
    EXPECT_EQ(editor->onKeyDown(key), -1);

    const Window parent =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 851, 311, 0, 0, 0);
    XMapWindow(display, parent);
    XSync(display, False);
    void* parentHandle = reinterpret_cast<void*>(uintptr_t(parent));
    EXPECT_EQ(editor->open(parentHandle), 1);
    EXPECT_EQ(editor->open(parentHandle), 1); // twice without a close
    for (int i = 0; i < 20; ++i) {
        editor->idle();
        pause(10);
    }
    EXPECT_TRUE(isColour(11, 200, 192, 192, 192));
    editor->close();
    editor->close();
    editor->idle();
    EXPECT_EQ(editor->onKeyDown(key), -1);

    // The host destroys its window first: the editor closes later without harm.
    EXPECT_EQ(editor->open(parentHandle), 1);
    XDestroyWindow(display, parent);
    XSync(display, False);
    editor->idle();
    editor->close();
}

} // namespace
