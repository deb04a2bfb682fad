// GoogleTest before Xlib, whose macros clash with its names.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "editor/instrument_editor.h"
#include "host_process.h"
#include "instrument/instrument_with_editor.h"
#include "talvir_version.h"
#include "tests/toolkit/xvfb_server.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <sys/stat.h>

#include <algorithm>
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
    void startHost(const std::vector<std::string>& extra = {},
                   const std::vector<std::string>& environment = {}) {
        std::vector<std::string> args{TALVIR_HOST_TOOL, "editor", TALVIR_PLUGIN_LIBRARY};
        args.insert(args.end(), extra.begin(), extra.end());
        ASSERT_TRUE(host.start(args, environment));
        std::string line;
        ASSERT_TRUE(host.waitForPrefix("editor open:", 20000, &line));
        unsigned long id = 0;
        const char* at = std::strstr(line.c_str(), "window 0x");
        ASSERT_NE(at, nullptr) << line;
        std::sscanf(at, "window 0x%lx", &id);
        hostWindow = id;
        // The plate border of "Main" appears once the editor has painted (late on a busy
        // machine).
        for (int i = 0; i < 800 && !isColour(11, 200, 192, 192, 192); ++i) {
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

    // Mapped override-redirect windows (popup menus), bottom to top.
    std::vector<CRectangle> popups() {
        std::vector<CRectangle> seen;
        for (const auto& [id, a] : mappedPopupWindows(display)) {
            seen.push_back(CRectangle{a.x, a.y, a.x + a.width, a.y + a.height});
        }
        return seen;
    }
    // The menu's first opening loads its font: slow on a busy machine (twenty seconds at most).
    bool waitForPopups(size_t count) {
        for (int i = 0; i < 2000; ++i) {
            if (popups().size() == count) {
                return true;
            }
            pause(10);
        }
        return false;
    }
    // The rows of text in a screen rectangle, read back from its pixels: each band of rows with
    // dark ink, as (first row, ink pixel count).
    std::vector<std::pair<int, int>> textBands(const CRectangle& area) {
        std::vector<std::pair<int, int>> bands;
        XImage* image =
            XGetImage(display, DefaultRootWindow(display), area.left, area.top,
                      unsigned(area.width()), unsigned(area.height()), AllPlanes, ZPixmap);
        if (!image) {
            return bands;
        }
        bool inBand = false;
        for (int y = 0; y < area.height(); ++y) {
            int ink = 0;
            for (int x = 4; x < area.width() - 4; ++x) {
                const unsigned long p = XGetPixel(image, x, y);
                const int brightest =
                    std::max(int((p >> 16) & 0xff), std::max(int((p >> 8) & 0xff), int(p & 0xff)));
                ink += brightest < 100;
            }
            if (ink > 0 && !inBand) {
                bands.push_back({y, 0});
            }
            if (ink > 0) {
                bands.back().second += ink;
            }
            inBand = ink > 0;
        }
        XDestroyImage(image);
        return bands;
    }
    // The text bands once the popup shows its three entries and two reads in a row agree (the
    // menu draws through a connection of its own after it maps the window); six seconds at most.
    std::vector<std::pair<int, int>> settledTextBands(const CRectangle& area) {
        std::vector<std::pair<int, int>> previous, bands = textBands(area);
        for (int i = 0; i < 600 && (bands.size() != 3 || bands != previous); ++i) {
            pause(10);
            previous = bands;
            bands = textBands(area);
        }
        return bands;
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
    // The "Volume" dial's centre, then round towards its right. The dial follows the pointer
    // in a loop of the host's that reads it: each step waits for the host to show it is there.
    move(45, 179);
    button(1, true);
    ASSERT_TRUE(host.waitForPrefix("begin edit index=35", 10000));
    move(55, 165);
    move(70, 160);
    move(80, 175);
    ASSERT_TRUE(host.waitForPrefix("automate index=35", 10000));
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

// The hidden menu through the real popup. The desktop's dialog programs are stood in for by a
// "zenity" of the test's own, first on the host's PATH: it answers the file dialog with a
// tuning file and writes the About box's arguments to a file.
TEST_F(EditorOnX11, HiddenMenuOpensAtThePointerAndLoadsATuning) {
    const std::string dir = std::string(TALVIR_TEST_OUTPUT_DIR) + "/fake-desktop";
    const std::string boxes = dir + "/boxes.txt";
    const std::string tuning =
        std::string(TALVIR_SOURCE_DIR) + "/tests/tuning/data/vaz2001_12EDO.tun";
    mkdir(dir.c_str(), 0755);
    std::remove(boxes.c_str());
    {
        FILE* script = std::fopen((dir + "/zenity").c_str(), "w");
        ASSERT_NE(script, nullptr);
        std::fprintf(script,
                     "#!/bin/sh\n"
                     "for a in \"$@\"; do\n"
                     "  case \"$a\" in\n"
                     "    --file-selection) echo '%s'; exit 0;;\n"
                     "    --info) echo \"$@\" >> '%s'; exit 0;;\n"
                     "  esac\n"
                     "done\n"
                     "exit 1\n",
                     tuning.c_str(), boxes.c_str());
        std::fclose(script);
        chmod((dir + "/zenity").c_str(), 0755);
    }
    const char* path = std::getenv("PATH");
    startHost({}, {"PATH=" + dir + ":" + (path ? path : "/usr/bin:/bin")});
    ASSERT_TRUE(host.waitForPrefix("tuning: standard", 10000));
    const size_t first = host.lineCount();

    // A left click on the artwork opens nothing.
    click(60, 70);
    pause(200);
    EXPECT_TRUE(popups().empty());

    // A right click opens the popup at the pointer with eight entries (the third opens the
    // zoom sizes, the last the presets); Escape closes it.
    click(60, 70, 3);
    ASSERT_TRUE(waitForPopups(1) && waitForKeyboardGrab(display));
    const CRectangle popup = popups()[0];
    EXPECT_EQ(popup.left, 60);
    EXPECT_EQ(popup.top, 70);
    const std::vector<std::pair<int, int>> before = settledTextBands(popup);
    ASSERT_EQ(before.size(), 8u);
    key(XK_Escape);
    ASSERT_TRUE(waitForPopups(0));
    host.drain(200);
    EXPECT_TRUE(changesFrom(first).empty());

    // "About Talvir": the desktop's message box, with the product and version.
    click(60, 70, 3);
    ASSERT_TRUE(waitForPopups(1) && waitForKeyboardGrab(display));
    click(popup.left + 20, popup.top + before[0].first + 3);
    ASSERT_TRUE(waitForPopups(0));
    // The stand-in creates the file before it writes the line: read until the line is whole.
    for (int i = 0; i < 500; ++i) {
        char line[512] = {};
        if (FILE* file = std::fopen(boxes.c_str(), "r")) {
            const bool read = std::fgets(line, sizeof line, file) != nullptr;
            std::fclose(file);
            if (read && std::strchr(line, '\n')) {
                EXPECT_NE(std::strstr(line, "Talvir Comb Filter v" TALVIR_VERSION), nullptr)
                    << line;
                break;
            }
        }
        ASSERT_LT(i, 499) << "no About box";
        pause(20);
    }

    // The tuning entry: the file dialog answers, the instrument loads the file.
    click(60, 70, 3);
    ASSERT_TRUE(waitForPopups(1) && waitForKeyboardGrab(display));
    click(popup.left + 20, popup.top + before[1].first + 3);
    std::string line;
    ASSERT_TRUE(host.waitForPrefix("tuning: ", 10000, &line));
    EXPECT_NE(line, "tuning: standard");
    EXPECT_TRUE(changesFrom(first).empty()); // a tuning is no automated parameter

    // The entry now names the loaded tuning: its text reads back differently.
    click(60, 70, 3);
    ASSERT_TRUE(waitForPopups(1) && waitForKeyboardGrab(display));
    const std::vector<std::pair<int, int>> after = settledTextBands(popups()[0]);
    key(XK_Escape);
    ASSERT_EQ(after.size(), 8u);
    EXPECT_EQ(after[0].second, before[0].second);
    EXPECT_NE(after[1].second, before[1].second);
    EXPECT_EQ(after[2].second, before[2].second);
}

// Save Program and Load Program through the real popup and a stand-in "zenity": the save
// dialog is asked to confirm an overwrite itself, the file is written, and loading it reports
// every value to the host.
TEST_F(EditorOnX11, ProgramSavedAndLoadedThroughTheDialogs) {
    const std::string dir = std::string(TALVIR_TEST_OUTPUT_DIR) + "/fake-desktop-presets";
    const std::string saved = dir + "/saved.fxp";
    const std::string arguments = dir + "/arguments.txt";
    std::system(("rm -rf '" + dir + "' && mkdir -p '" + dir + "'").c_str());
    {
        FILE* script = std::fopen((dir + "/zenity").c_str(), "w");
        ASSERT_NE(script, nullptr);
        std::fprintf(script,
                     "#!/bin/sh\n"
                     "echo \"$@\" >> '%s'\n"
                     "for a in \"$@\"; do [ \"$a\" = --save ] && { echo '%s'; exit 0; }; done\n"
                     "echo '%s'\n",
                     arguments.c_str(), saved.c_str(), saved.c_str());
        std::fclose(script);
        chmod((dir + "/zenity").c_str(), 0755);
    }
    const char* path = std::getenv("PATH");
    startHost({}, {"PATH=" + dir + ":" + (path ? path : "/usr/bin:/bin"),
                   "XDG_DATA_HOME=" + dir + "/data"});
    click(60, 70, 3);
    ASSERT_TRUE(waitForPopups(1));
    const CRectangle popup = popups()[0];
    const std::vector<std::pair<int, int>> entries = textBands(popup);
    ASSERT_EQ(entries.size(), 8u);
    click(popup.left + 20, popup.top + entries[4].first + 3); // "Save Program..."
    struct stat info;
    for (int i = 0; i < 200 && stat(saved.c_str(), &info) != 0; ++i) {
        pause(25);
    }
    ASSERT_EQ(stat(saved.c_str(), &info), 0) << "no file saved";
    EXPECT_EQ(info.st_size, 436);
    EXPECT_EQ(stat((dir + "/data/talvir/presets").c_str(), &info), 0) << "the user's folder";

    const size_t first = host.lineCount();
    click(60, 70, 3);
    ASSERT_TRUE(waitForPopups(1));
    click(popup.left + 20, popup.top + entries[3].first + 3); // "Load Program..."
    ASSERT_TRUE(host.waitForPrefix("end edit index=37 ", 10000));
    size_t automated = 0;
    for (const std::string& line : changesFrom(first)) {
        automated += line.rfind("automate ", 0) == 0;
    }
    EXPECT_EQ(automated, 38u);
    std::ifstream asked(arguments);
    const std::string all((std::istreambuf_iterator<char>(asked)),
                          std::istreambuf_iterator<char>());
    EXPECT_NE(all.find("--save --confirm-overwrite"), std::string::npos) << all;
    EXPECT_NE(all.find("--filename=" + dir + "/data/talvir/presets/"), std::string::npos) << all;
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
    // The editor draws through a connection of its own: read until the paint shows.
    for (int i = 0; i < 500 && !isColour(11, 200, 192, 192, 192); ++i) {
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

namespace {

// The editor's size as the desktop's Xft.dpi and our host's scale call set it, on a screen
// large enough for 200%.
TEST(EditorOnX11AtScale, TheDesktopsDpiAndTheHostsScaleSetTheEditorsSize) {
    CXvfbServer server;
    ASSERT_TRUE(server.start("2048x1024x24")) << "Xvfb could not be started";
    // The server was started with -noreset: the resource stays after xrdb ends.
    ASSERT_EQ(std::system("echo 'Xft.dpi: 192' | xrdb -merge"), 0);
    const std::string config = std::string(TALVIR_TEST_OUTPUT_DIR) + "/zoom-config";
    std::remove((config + "/talvir/editor.conf").c_str());
    const std::string path = std::string(TALVIR_TEST_OUTPUT_DIR) + "/editor-zoomed.png";
    struct SCase {
        std::vector<std::string> options;
        int width;
        int height;
    } cases[] = {
        {{}, 1702, 622},                 // Xft.dpi 192 / 96
        {{"--scale", "1.5"}, 1277, 467}, // the host's scale replaces the desktop's
        {{"--scale", "1"}, 851, 311},
    };
    for (const SCase& c : cases) {
        std::remove(path.c_str());
        std::vector<std::string> args{
            TALVIR_HOST_TOOL, "editor", TALVIR_PLUGIN_LIBRARY, "--screenshot", path,
            "--after",        "0.5"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        CHostProcess host;
        ASSERT_TRUE(host.start(args, {"XDG_CONFIG_HOME=" + config}));
        std::string line;
        ASSERT_TRUE(host.waitForPrefix("editor open:", 20000, &line));
        EXPECT_NE(line.find(std::to_string(c.width) + " x " + std::to_string(c.height)),
                  std::string::npos)
            << line;
        EXPECT_EQ(host.wait(20000), 0);
        // The screenshot is the whole window at that size.
        FILE* file = std::fopen(path.c_str(), "rb");
        ASSERT_NE(file, nullptr);
        unsigned char header[24] = {};
        EXPECT_EQ(std::fread(header, 1, sizeof header, file), sizeof header);
        std::fclose(file);
        const auto bigEndian = [&](int at) {
            return int(header[at]) << 24 | int(header[at + 1]) << 16 | int(header[at + 2]) << 8 |
                   int(header[at + 3]);
        };
        EXPECT_EQ(bigEndian(16), c.width);
        EXPECT_EQ(bigEndian(20), c.height);
    }
}

} // namespace
