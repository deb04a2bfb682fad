#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <string>
#include <vector>

// The host's windows seen from a connection of our own to its X server: lookup by name and
// class, geometry, screen captures and synthetic input through the XTEST extension (the same
// events a real mouse and keyboard produce).
class CXSession {
public:
    CXSession();
    ~CXSession();
    CXSession(const CXSession&) = delete;
    CXSession& operator=(const CXSession&) = delete;

    bool isOpen() const { return display != nullptr; }
    // True when the server offers XTEST.
    bool canFakeInput() const { return xtest; }

    // The window title (the UTF-8 name when set, else the plain name).
    std::string nameOf(Window window);
    // The class part of WM_CLASS, empty when unset.
    std::string classOf(Window window);
    bool isViewable(Window window);
    Window parentOf(Window window);
    std::vector<Window> childrenOf(Window window);
    // The viewable children of the root window (the toplevels, menus included).
    std::vector<Window> viewableToplevels();
    // Every viewable window below the root (depth first) whose title ends with the suffix.
    Window findViewableByTitleSuffix(const std::string& suffix);
    // The first viewable window inside the ancestor whose class starts with the prefix.
    Window findViewableByClassPrefix(Window ancestor, const std::string& prefix);
    // Width, height and the top-left corner in root coordinates.
    bool geometry(Window window, int& width, int& height, int& rootX, int& rootY);

    // Waits until another client holds the keyboard grab (an open menu takes it just after it
    // shows), up to the seconds. Asks by trying to grab the keyboard: a grab that succeeds is
    // given back at once, and the menu tries again.
    bool waitForKeyboardGrab(double seconds);

    // Raises a toplevel and gives it the keyboard focus (there is no window manager).
    void raiseAndFocus(Window window);

    // Pointer moves (root coordinates), button presses and releases (1 left, 3 right), keys.
    void movePointer(int rootX, int rootY);
    void button(unsigned number, bool down);
    // A key with Control held, for example 's' or 'q'.
    void controlKey(const char* keysym);
    void key(const char* keysym);

    Display* get() const { return display; }

private:
    Display* display = nullptr;
    bool xtest = false;
};

// A window's pixels as 0xRRGGBB.
class CCapture {
public:
    // Reads the window's current pixels from the server; empty when that fails.
    CCapture(CXSession& session, Window window);
    CCapture() = default;

    bool empty() const { return pixels.empty(); }
    int width() const { return w; }
    int height() const { return h; }
    uint32_t at(int x, int y) const;
    // Writes a binary portable pixmap (P6).
    bool writePortablePixmap(const std::string& path) const;
    // The number of pixels in the rectangle (right/bottom exclusive) that differ from other.
    int countChanged(const CCapture& other, int left, int top, int right, int bottom) const;
    // True when both are the same size with the same pixels.
    bool sameAs(const CCapture& other) const {
        return w == other.w && h == other.h && pixels == other.pixels;
    }

private:
    int w = 0;
    int h = 0;
    std::vector<uint32_t> pixels;
};
