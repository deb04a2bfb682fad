// GoogleTest before Xlib, whose macros clash with its names.
#include <gtest/gtest.h>

#include "tests/editor_x11/host_process.h"
#include "tests/toolkit/xvfb_server.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

// The editor of Talvir.clap embedded by talvir-host editor in its X11 window on Xvfb, its
// events run by the host's timer: a dial drag reaches the host as a parameter gesture (begin,
// values, end).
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

// The pixels of the "Volume" dial (40 x 40 at (25, 159) in the editor at the screen's corner).
std::vector<unsigned long> dialPixels(Display* display) {
    std::vector<unsigned long> pixels;
    XImage* image =
        XGetImage(display, DefaultRootWindow(display), 25, 159, 40, 40, AllPlanes, ZPixmap);
    if (image) {
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x < 40; ++x) {
                pixels.push_back(XGetPixel(image, x, y));
            }
        }
        XDestroyImage(image);
    }
    return pixels;
}

TEST(ClapEditorOnX11, DialDragReachesTheHostAsAGesture) {
    CXvfbServer server;
    ASSERT_TRUE(server.start("1024x768x24")) << "Xvfb could not be started";
    Display* display = XOpenDisplay(server.displayName().c_str());
    ASSERT_NE(display, nullptr);
    CHostProcess host;
    ASSERT_TRUE(host.start({TALVIR_HOST_TOOL, "editor", TALVIR_CLAP_LIBRARY}));
    std::string line;
    ASSERT_TRUE(host.waitForPrefix("editor open:", 20000, &line));
    EXPECT_NE(line.find("\"Talvir\" 851 x 311"), std::string::npos) << line;
    // Late on a busy machine.
    for (int i = 0; i < 800 && !isColour(display, 11, 200, 192, 192, 192); ++i) {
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
    // The "Volume" dial's centre, then round towards its right. The dial follows the pointer
    // in a loop of the host's that reads it (the host hears of the gesture after it): the button
    // stays down until the dial shows it has moved.
    const std::vector<unsigned long> still = dialPixels(display);
    move(45, 179);
    button(true);
    move(55, 165);
    move(70, 160);
    move(80, 175);
    for (int i = 0; i < 400 && dialPixels(display) == still; ++i) {
        pause(25);
    }
    EXPECT_NE(dialPixels(display), still) << "the dial did not move";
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
    XCloseDisplay(display);
}

} // namespace
