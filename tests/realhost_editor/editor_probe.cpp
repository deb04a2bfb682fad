// realhost_editor_probe: run against a host that has Talvir's editor window open on the X server
// named by DISPLAY. Finds the window the library created inside the host's window, checks its
// size and the screen it shows, opens and closes the menu over the artwork, drags the "Volume"
// dial with synthetic mouse events, checks that the dial's handle moved, then saves the host's
// session and quits the host.
//
//   realhost_editor_probe --out DIR --start-volume V [--timeout SECONDS]
//                         [--format VST|LV2|VST3]
//                         [--scale S]
//
// With --scale the editor is expected drawn at that scale (2 for 200%): its size and every
// position checked are the 100% ones times S.
//
// Prints "expected-volume X": the value the drag leaves the Volume parameter at. Pictures go to
// DIR/editor.ppm, DIR/editor-after-drag.ppm and DIR/host-window.ppm (the host's whole plug-in
// window).
// Exit 0 passed, 1 a check failed, 2 bad usage, 3 the host's plug-in window did not appear (a
// host that did not start properly), 4 the host's window appeared but the library put no window
// into it.
#include "tests/realhost_editor/x_session.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kEditorWidth = 851;
constexpr int kEditorHeight = 311;
// Seconds the library has to put its window into the host's after that has appeared.
constexpr double kLibraryWindowWait = 10.0;

struct CRgb {
    int r, g, b;
};
constexpr CRgb kGrey{128, 128, 128};
constexpr CRgb kLightBlue{75, 183, 228};
constexpr CRgb kBlue{22, 112, 150};
constexpr CRgb kGold{228, 189, 31};

// The six group plates (left, top, right, bottom) in window coordinates.
struct CGroup {
    const char* title;
    int left, top, right, bottom;
};
constexpr CGroup kGroups[] = {
    {"Main", 10, 130, 130, 303},     {"LFOs", 140, 210, 490, 303},
    {"String A", 140, 10, 490, 103}, {"String B", 140, 110, 490, 203},
    {"Filter", 500, 20, 840, 193},   {"Misc", 500, 210, 840, 303},
};

// The top-left corner of every dial (40 x 40) in window coordinates, with its parameter.
struct CDialPlace {
    int parameter;
    int x, y;
};
constexpr CDialPlace kDials[] = {
    {35, 25, 159},  {0, 75, 159},   {1, 25, 239},   {2, 75, 239},   {6, 155, 239},  {7, 205, 239},
    {16, 255, 239}, {17, 305, 239}, {23, 380, 239}, {24, 430, 239}, {4, 155, 39},   {3, 205, 39},
    {5, 255, 39},   {8, 330, 39},   {9, 380, 39},   {10, 430, 39},  {14, 155, 139}, {13, 205, 139},
    {15, 255, 139}, {12, 305, 139}, {18, 430, 139}, {25, 630, 49},  {26, 680, 49},  {22, 730, 49},
    {21, 780, 49},  {20, 555, 129}, {27, 630, 129}, {28, 680, 129}, {29, 730, 129}, {30, 780, 129},
    {36, 605, 239}, {31, 680, 239}, {32, 730, 239}, {33, 780, 239},
};
constexpr int kVolumeDialX = 25;
constexpr int kVolumeDialY = 159;
constexpr int kDialSize = 40;
// The Volume value text (left, top, right, bottom; right and bottom exclusive).
constexpr int kVolumeText[4] = {19, 201, 70, 214};
// The handle's distance from the dial's centre: radius 20 less the inset of 8.
constexpr double kHandleRadius = 12.0;
// The dial's sweep: the minimum at 225 degrees, the maximum 270 degrees clockwise from it.
constexpr double kPi = 3.14159265358979323846;
constexpr double kStartAngle = 225.0 * kPi / 180.0;
constexpr double kRangeAngle = -270.0 * kPi / 180.0;

// Points of grey background outside the groups and the artwork.
constexpr int kBackgroundPoints[][2] = {{5, 140}, {135, 150}, {495, 100}, {845, 10}, {300, 307}};

int gFailures = 0;
// The scale the editor is expected at; the coordinates above are those at 1.
double gScale = 1.0;

// A length or position at 100% as drawn at the expected scale.
int scaled(double value) {
    return int(std::lround(value * gScale));
}

void fail(const char* format, const std::string& detail = "") {
    std::printf("realhost_editor: FAILED: %s%s\n", format, detail.c_str());
    ++gFailures;
}

bool near(uint32_t pixel, const CRgb& colour, int tolerance) {
    const int r = int(pixel >> 16 & 0xff), g = int(pixel >> 8 & 0xff), b = int(pixel & 0xff);
    return std::abs(r - colour.r) <= tolerance && std::abs(g - colour.g) <= tolerance &&
           std::abs(b - colour.b) <= tolerance;
}

std::string describe(uint32_t pixel) {
    char text[48];
    std::snprintf(text, sizeof text, "(%u, %u, %u)", pixel >> 16 & 0xff, pixel >> 8 & 0xff,
                  pixel & 0xff);
    return text;
}

// Adds a problem when the pixel at a 100% position is not the colour.
void expectColour(const CCapture& shot, int x, int y, const CRgb& colour, int tolerance,
                  const std::string& what, std::vector<std::string>& problems) {
    const uint32_t pixel = shot.at(scaled(x), scaled(y));
    if (!near(pixel, colour, tolerance)) {
        char place[32];
        std::snprintf(place, sizeof place, " at (%d, %d) is ", scaled(x), scaled(y));
        problems.push_back(what + place + describe(pixel));
    }
}

// The handle's centre for a value, relative to the dial's top-left corner, at the scale.
void handlePoint(double value, int& x, int& y) {
    const double factor = 1.0 / kRangeAngle;
    const double base = -factor * kStartAngle;
    const double angle = (value - base) / factor;
    x = int(std::floor((20.0 + kHandleRadius * std::cos(angle)) * gScale + 0.5));
    y = int(std::floor((20.0 - kHandleRadius * std::sin(angle)) * gScale + 0.5));
}

// The dial value of a point on the handle's circle at an angle (counter-clockwise, radians).
double valueAtAngle(double angle) {
    return 1.0 + (angle - kStartAngle - kRangeAngle) / kRangeAngle;
}

// True when a gold pixel lies within one pixel of the handle's expected centre.
bool handleShownAt(const CCapture& shot, double value) {
    int hx = 0, hy = 0;
    handlePoint(value, hx, hy);
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            if (near(shot.at(scaled(kVolumeDialX) + hx + dx, scaled(kVolumeDialY) + hy + dy), kGold,
                     40)) {
                return true;
            }
        }
    }
    return false;
}

// What differs from the editor fully drawn with the Volume at the value (empty when nothing).
std::vector<std::string> screenProblems(const CCapture& shot, double volume) {
    std::vector<std::string> problems;
    for (const auto& point : kBackgroundPoints) {
        expectColour(shot, point[0], point[1], kGrey, 6, "background", problems);
    }
    for (const CGroup& group : kGroups) {
        // Inside the plate, below the lowest value display and away from the rounded corners.
        expectColour(shot, (group.left + group.right) / 2, group.bottom - 6, kLightBlue, 6,
                     std::string("plate of group \"") + group.title + "\"", problems);
    }
    for (const CDialPlace& dial : kDials) {
        const std::string what = "dial of parameter " + std::to_string(dial.parameter);
        expectColour(shot, dial.x + 20, dial.y + 20, kBlue, 12, what + ", disc centre", problems);
        expectColour(shot, dial.x + 1, dial.y + 1, kLightBlue, 12, what + ", square corner",
                     problems);
    }
    if (!handleShownAt(shot, volume)) {
        problems.push_back("the Volume dial's handle is not where value " + std::to_string(volume) +
                           " puts it");
    }
    return problems;
}

void pause(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// Captures the window until the picture satisfies the condition and has stayed the same for
// kSettledCaptures captures in a row, or the seconds have passed (the host draws on threads of
// its own, late and in parts on a busy machine); returns the last capture.
constexpr int kSettledCaptures = 3;
CCapture captureWhen(CXSession& x, Window window, const std::function<bool(const CCapture&)>& ready,
                     double seconds) {
    const auto begin = std::chrono::steady_clock::now();
    CCapture previous;
    int same = 0;
    for (;;) {
        CCapture shot(x, window);
        same = !shot.empty() && shot.sameAs(previous) ? same + 1 : 1;
        if ((!shot.empty() && same >= kSettledCaptures && ready(shot)) ||
            std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count() >
                seconds) {
            return shot;
        }
        previous = std::move(shot);
        pause(100);
    }
}

// Presses on the handle's circle at one end of the sweep and drags along the top to the other:
// the dial follows the angle, and ends at the value of the release point.
double dragVolume(CXSession& x, Window editor, int windowX, int windowY, double startVolume) {
    // Away from the start value, so that the change cannot be missed.
    const double fromAngle = startVolume > 0.5 ? 0.0 : kPi;
    const double toAngle = kPi - fromAngle;
    const int centreX = windowX + scaled(kVolumeDialX + kDialSize / 2);
    const int centreY = windowY + scaled(kVolumeDialY + kDialSize / 2);
    auto at = [&](double angle, int& px, int& py) {
        px = int(std::lround(centreX + kHandleRadius * gScale * std::cos(angle)));
        py = int(std::lround(centreY - kHandleRadius * gScale * std::sin(angle)));
    };
    int px = 0, py = 0;
    at(fromAngle, px, py);
    x.movePointer(px, py);
    pause(200);
    x.button(1, true);
    pause(150);
    constexpr int kSteps = 12;
    for (int i = 1; i <= kSteps; ++i) {
        at(fromAngle + (toAngle - fromAngle) * i / kSteps, px, py);
        x.movePointer(px, py);
        pause(60);
    }
    // The dial follows the pointer on the host's editor thread: release once it shows the end.
    const double end = valueAtAngle(toAngle);
    captureWhen(
        x, editor, [&](const CCapture& shot) { return handleShownAt(shot, end); }, 30.0);
    pause(100);
    x.button(1, false);
    pause(200);
    // Out of the picture.
    x.movePointer(windowX + scaled(kEditorWidth) + 20, windowY + scaled(kEditorHeight) + 20);
    return end;
}

// The first toplevel viewable now that was not in the list, waiting up to the seconds.
Window newToplevel(CXSession& x, const std::vector<Window>& known, double seconds) {
    for (int i = 0; i < int(seconds * 10); ++i) {
        for (Window window : x.viewableToplevels()) {
            if (std::find(known.begin(), known.end(), window) == known.end()) {
                return window;
            }
        }
        pause(100);
    }
    return 0;
}

// A right click on the artwork opens the editor's menu at the pointer, Escape closes it again.
void checkMenu(CXSession& x, int editorX, int editorY) {
    const std::vector<Window> known = x.viewableToplevels();
    const int pointerX = editorX + scaled(60), pointerY = editorY + scaled(60);
    x.movePointer(pointerX, pointerY);
    pause(200);
    x.button(3, true);
    pause(100);
    x.button(3, false);
    const Window menu = newToplevel(x, known, 30.0);
    if (!menu) {
        fail("a right click on the artwork opened no menu");
        return;
    }
    int width = 0, height = 0, menuX = 0, menuY = 0;
    x.geometry(menu, width, height, menuX, menuY);
    std::printf("realhost_editor: the menu opened, %d x %d at (%d, %d)\n", width, height, menuX,
                menuY);
    if (menuX != pointerX || menuY != pointerY) {
        fail("the menu did not open at the pointer");
    }
    if (!x.waitForKeyboardGrab(30.0)) {
        fail("the menu did not take the keyboard");
    }
    x.key("Escape");
    for (int i = 0; i < 300 && x.isViewable(menu); ++i) {
        pause(100);
    }
    if (x.isViewable(menu)) {
        fail("Escape did not close the menu");
    }
}

// Saves the session, then quits, answering the host's question about unsaved changes with its
// default button ("Save and quit").
bool saveAndQuit(CXSession& x) {
    const Window main = x.findViewableByTitleSuffix(" - Ardour");
    if (!main) {
        return false;
    }
    x.raiseAndFocus(main);
    x.controlKey("s");
    pause(1500);
    x.raiseAndFocus(main);
    x.controlKey("q");
    std::printf("realhost_editor: asked the host to quit\n");
    for (int i = 0; i < 400; ++i) {
        const Window question = x.findViewableByTitleSuffix("Unsaved Session");
        if (question) {
            x.raiseAndFocus(question);
            pause(200);
            x.key("Return");
            return true;
        }
        if (!x.findViewableByTitleSuffix(" - Ardour")) {
            return true;
        }
        pause(100);
    }
    return true;
}

// The host's windows for the library's editor.
struct CHostWindows {
    // The host's plug-in window, titled "<track>: <plug-in> (by <maker>) [VST]" (or [LV2]).
    Window top = 0;
    // The library's own window, inside the window the host gave to effEditOpen.
    Window editor = 0;
};

// Waits for the host's plug-in window and the library's window in it. Exit codes as main's.
int findWindows(CXSession& x, double timeout, const std::string& format, CHostWindows& found) {
    using CClock = std::chrono::steady_clock;
    auto since = [](CClock::time_point t) {
        return std::chrono::duration<double>(CClock::now() - t).count();
    };
    const auto begin = CClock::now();
    CClock::time_point topSeen;
    while (since(begin) < timeout) {
        const Window top = x.findViewableByTitleSuffix("[" + format + "]");
        if (top && !found.top) {
            topSeen = CClock::now();
        }
        found.top = top;
        if (top) {
            found.editor = x.findViewableByClassPrefix(top, "Plugin");
            if (found.editor) {
                std::printf("realhost_editor: host plug-in window \"%s\" after %.1f s\n",
                            x.nameOf(top).c_str(), since(begin));
                return 0;
            }
            if (since(topSeen) > kLibraryWindowWait) {
                std::printf("realhost_editor: FAILED: the host's plug-in window holds no window "
                            "of the library %.0f s after it appeared\n",
                            kLibraryWindowWait);
                return 4;
            }
        }
        pause(200);
    }
    std::printf("realhost_editor: no plug-in window of the host after %.0f s\n", timeout);
    return 3;
}

void failEach(const std::vector<std::string>& problems) {
    for (const std::string& problem : problems) {
        fail("", problem);
    }
}

// Where the library's window, the host's parent of it and the host's plug-in window are: width,
// height and the top-left corner on the screen of each.
struct CLayout {
    int editor[4] = {}, parent[4] = {}, top[4] = {};
    bool operator==(const CLayout& other) const {
        return std::equal(editor, editor + 4, other.editor) &&
               std::equal(parent, parent + 4, other.parent) && std::equal(top, top + 4, other.top);
    }
};

CLayout readLayout(CXSession& x, const CHostWindows& windows) {
    CLayout layout;
    auto read = [&](Window window, int* into) {
        x.geometry(window, into[0], into[1], into[2], into[3]);
    };
    read(windows.editor, layout.editor);
    read(x.parentOf(windows.editor), layout.parent);
    read(windows.top, layout.top);
    return layout;
}

// The library's window is the editor's size and fills the host's window from its top-left
// corner; the host's plug-in window shows all of it.
std::vector<std::string> layoutProblems(const CLayout& layout) {
    std::vector<std::string> problems;
    const auto [width, height, editorX, editorY] = layout.editor;
    const auto [parentWidth, parentHeight, parentX, parentY] = layout.parent;
    const auto [topWidth, topHeight, topX, topY] = layout.top;
    if (width != scaled(kEditorWidth) || height != scaled(kEditorHeight)) {
        problems.push_back("the library's window is not " + std::to_string(scaled(kEditorWidth)) +
                           " x " + std::to_string(scaled(kEditorHeight)));
    }
    if (editorX != parentX || editorY != parentY || parentWidth < width || parentHeight < height) {
        problems.push_back(
            "the library's window does not fill the host's parent from its top-left corner");
    }
    if (editorX < topX || editorY < topY || editorX + width > topX + topWidth ||
        editorY + height > topY + topHeight) {
        problems.push_back("the library's window is not wholly inside the host's plug-in window");
    }
    return problems;
}

// Checks the windows once the host has laid them out: the layout is right and has stayed the
// same for kSettledCaptures reads in a row (the host sizes and places its window in steps, late
// on a busy machine), or as it is after the seconds. Gives the editor's top-left corner on the
// screen.
void checkGeometry(CXSession& x, const CHostWindows& windows, double seconds, int& editorX,
                   int& editorY) {
    const auto begin = std::chrono::steady_clock::now();
    CLayout layout = readLayout(x, windows);
    for (int same = 1;
         (same < kSettledCaptures || !layoutProblems(layout).empty()) &&
         std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count() <
             seconds;) {
        pause(100);
        const CLayout next = readLayout(x, windows);
        same = next == layout ? same + 1 : 1;
        layout = next;
    }
    editorX = layout.editor[2];
    editorY = layout.editor[3];
    std::printf("realhost_editor: library window class %s, %d x %d at (%d, %d); the host's "
                "parent %d x %d at (%d, %d); the host's plug-in window %d x %d at (%d, %d)\n",
                x.classOf(windows.editor).c_str(), layout.editor[0], layout.editor[1], editorX,
                editorY, layout.parent[0], layout.parent[1], layout.parent[2], layout.parent[3],
                layout.top[0], layout.top[1], layout.top[2], layout.top[3]);
    failEach(layoutProblems(layout));
}

int changedInVolumeText(const CCapture& before, const CCapture& after) {
    return after.countChanged(before, scaled(kVolumeText[0]), scaled(kVolumeText[1]),
                              scaled(kVolumeText[2]), scaled(kVolumeText[3]));
}

// The pixels a drag changed: in the Volume dial, in its value text and elsewhere.
struct CDragChanges {
    int dial = 0, text = 0, elsewhere = 0;
};
CDragChanges dragChanges(const CCapture& before, const CCapture& after) {
    CDragChanges changes;
    changes.dial =
        after.countChanged(before, scaled(kVolumeDialX), scaled(kVolumeDialY),
                           scaled(kVolumeDialX + kDialSize), scaled(kVolumeDialY + kDialSize));
    changes.text = changedInVolumeText(before, after);
    changes.elsewhere =
        after.countChanged(before, 0, 0, scaled(kEditorWidth), scaled(kEditorHeight)) -
        changes.dial - changes.text;
    return changes;
}

// What differs from a drag that changed the Volume dial and its value text, nothing else.
std::vector<std::string> dragProblems(const CCapture& before, const CCapture& after,
                                      double expected) {
    std::vector<std::string> problems;
    const CDragChanges changes = dragChanges(before, after);
    if (!handleShownAt(after, expected)) {
        problems.push_back("after the drag the Volume dial's handle is not where value " +
                           std::to_string(expected) + " puts it");
    }
    if (changes.dial < scaled(scaled(20))) {
        problems.push_back("the drag did not move the Volume dial's handle");
    }
    if (changes.text == 0) {
        problems.push_back("the Volume value text did not change");
    }
    if (changes.elsewhere != 0) {
        problems.push_back(
            "the drag changed the screen outside the Volume dial and its value text");
    }
    return problems;
}

} // namespace

int main(int argc, char** argv) {
    std::string out = ".";
    double startVolume = -1.0;
    double timeout = 90.0;
    std::string format = "VST";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--out" && i + 1 < argc) {
            out = argv[++i];
        } else if (arg == "--format" && i + 1 < argc) {
            format = argv[++i];
        } else if (arg == "--start-volume" && i + 1 < argc) {
            startVolume = std::atof(argv[++i]);
        } else if (arg == "--timeout" && i + 1 < argc) {
            timeout = std::atof(argv[++i]);
        } else if (arg == "--scale" && i + 1 < argc) {
            gScale = std::atof(argv[++i]);
        } else {
            std::fprintf(
                stderr,
                "usage: %s --out DIR --start-volume V [--timeout S] [--format VST|LV2|VST3] "
                "[--scale S]\n",
                argv[0]);
            return 2;
        }
    }
    if (startVolume < 0.0 || startVolume > 1.0) {
        std::fprintf(stderr, "realhost_editor: --start-volume needs a value in 0..1\n");
        return 2;
    }
    if (!(gScale >= 1.0 && gScale <= 3.0)) {
        std::fprintf(stderr, "realhost_editor: --scale needs a value in 1..3\n");
        return 2;
    }
    CXSession x;
    if (!x.isOpen() || !x.canFakeInput()) {
        std::printf("realhost_editor: no X server with XTEST at DISPLAY\n");
        return 3;
    }
    CHostWindows windows;
    if (const int result = findWindows(x, timeout, format, windows)) {
        return result;
    }
    int editorX = 0, editorY = 0;
    checkGeometry(x, windows, 60.0, editorX, editorY);

    // The screen once the editor has painted all of it: every probe point shows its colour
    // and the picture has settled (a fault shows in the last capture after the limit).
    x.raiseAndFocus(windows.top);
    const CCapture before = captureWhen(
        x, windows.editor,
        [&](const CCapture& shot) { return screenProblems(shot, startVolume).empty(); }, 60.0);
    if (before.empty()) {
        fail("could not capture the library's window");
        return 1;
    }
    before.writePortablePixmap(out + "/editor.ppm");
    // The whole plug-in window of the host as well, with the host's own bar above the editor.
    CCapture(x, windows.top).writePortablePixmap(out + "/host-window.ppm");
    failEach(screenProblems(before, startVolume));
    // Where the editor is now, for the pointer.
    int width = 0, height = 0;
    x.geometry(windows.editor, width, height, editorX, editorY);

    checkMenu(x, editorX, editorY);
    const double expected = dragVolume(x, windows.editor, editorX, editorY, startVolume);
    std::printf("expected-volume %.6f\n", expected);
    // The value text follows at the editor's next idle, and the part of the artwork the menu
    // covered is drawn again when the host gets round to it.
    const CCapture after = captureWhen(
        x, windows.editor,
        [&](const CCapture& shot) { return dragProblems(before, shot, expected).empty(); }, 60.0);
    after.writePortablePixmap(out + "/editor-after-drag.ppm");
    const CDragChanges changes = dragChanges(before, after);
    std::printf("realhost_editor: the drag changed %d pixels in the Volume dial, %d in its value "
                "text, %d elsewhere\n",
                changes.dial, changes.text, changes.elsewhere);
    failEach(dragProblems(before, after, expected));

    if (!saveAndQuit(x)) {
        fail("the host's main window was not found to save and quit");
    }
    return gFailures ? 1 : 0;
}
