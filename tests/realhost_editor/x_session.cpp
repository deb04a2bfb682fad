#include "tests/realhost_editor/x_session.h"
#include "tests/toolkit/xvfb_server.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

// The host's windows come and go while we look at them: a request about a window that has
// just gone is not an error of ours.
int ignoreErrors(Display*, XErrorEvent*) {
    return 0;
}

} // namespace

CXSession::CXSession() {
    display = XOpenDisplay(nullptr);
    if (!display) {
        return;
    }
    XSetErrorHandler(ignoreErrors);
    int event = 0, error = 0, major = 0, minor = 0;
    xtest = XTestQueryExtension(display, &event, &error, &major, &minor) != 0;
}

CXSession::~CXSession() {
    if (display) {
        XCloseDisplay(display);
    }
}

std::string CXSession::nameOf(Window window) {
    std::string name;
    const Atom utf8Name = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, utf8Name, 0, 1024, False, utf8, &type, &format, &count,
                           &after, &data) == Success &&
        data && type == utf8 && format == 8) {
        name.assign(reinterpret_cast<char*>(data), count);
    }
    if (data) {
        XFree(data);
    }
    if (name.empty()) {
        char* plain = nullptr;
        if (XFetchName(display, window, &plain) && plain) {
            name = plain;
            XFree(plain);
        }
    }
    return name;
}

std::string CXSession::classOf(Window window) {
    XClassHint hint{};
    std::string result;
    if (XGetClassHint(display, window, &hint)) {
        if (hint.res_class) {
            result = hint.res_class;
        }
        XFree(hint.res_name);
        XFree(hint.res_class);
    }
    return result;
}

bool CXSession::isViewable(Window window) {
    XWindowAttributes attributes;
    return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
}

Window CXSession::parentOf(Window window) {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count)) {
        return 0;
    }
    if (children) {
        XFree(children);
    }
    return parent;
}

std::vector<Window> CXSession::childrenOf(Window window) {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    std::vector<Window> result;
    if (XQueryTree(display, window, &root, &parent, &children, &count) && children) {
        result.assign(children, children + count);
        XFree(children);
    }
    return result;
}

std::vector<Window> CXSession::viewableToplevels() {
    std::vector<Window> result;
    for (Window window : childrenOf(DefaultRootWindow(display))) {
        if (isViewable(window)) {
            result.push_back(window);
        }
    }
    return result;
}

Window CXSession::findViewableByTitleSuffix(const std::string& suffix) {
    std::vector<Window> pending{DefaultRootWindow(display)};
    while (!pending.empty()) {
        const Window window = pending.back();
        pending.pop_back();
        const std::string name = nameOf(window);
        if (name.size() >= suffix.size() &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0 &&
            isViewable(window)) {
            return window;
        }
        for (Window child : childrenOf(window)) {
            pending.push_back(child);
        }
    }
    return 0;
}

Window CXSession::findViewableByClassPrefix(Window ancestor, const std::string& prefix) {
    std::vector<Window> pending = childrenOf(ancestor);
    while (!pending.empty()) {
        const Window window = pending.front();
        pending.erase(pending.begin());
        if (classOf(window).compare(0, prefix.size(), prefix) == 0 && isViewable(window)) {
            return window;
        }
        for (Window child : childrenOf(window)) {
            pending.push_back(child);
        }
    }
    return 0;
}

bool CXSession::geometry(Window window, int& width, int& height, int& rootX, int& rootY) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes)) {
        return false;
    }
    width = attributes.width;
    height = attributes.height;
    Window child = 0;
    return XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &rootX, &rootY,
                                 &child) != 0;
}

void CXSession::raiseAndFocus(Window window) {
    XRaiseWindow(display, window);
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    XSync(display, False);
}

void CXSession::movePointer(int rootX, int rootY) {
    XTestFakeMotionEvent(display, -1, rootX, rootY, CurrentTime);
    XSync(display, False);
}

void CXSession::button(unsigned number, bool down) {
    XTestFakeButtonEvent(display, number, down ? True : False, CurrentTime);
    XSync(display, False);
}

void CXSession::key(const char* keysym) {
    const KeyCode code = XKeysymToKeycode(display, XStringToKeysym(keysym));
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    XSync(display, False);
}

void CXSession::controlKey(const char* keysym) {
    const KeyCode control = XKeysymToKeycode(display, XK_Control_L);
    XTestFakeKeyEvent(display, control, True, CurrentTime);
    key(keysym);
    XTestFakeKeyEvent(display, control, False, CurrentTime);
    XSync(display, False);
}

bool CXSession::waitForKeyboardGrab(double seconds) {
    return ::waitForKeyboardGrab(display, seconds);
}

CCapture::CCapture(CXSession& session, Window window) {
    Display* display = session.get();
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes)) {
        return;
    }
    XSync(display, False);
    XImage* image = XGetImage(display, window, 0, 0, unsigned(attributes.width),
                              unsigned(attributes.height), AllPlanes, ZPixmap);
    if (!image) {
        return;
    }
    const Visual* visual = attributes.visual;
    auto channel = [](unsigned long pixel, unsigned long mask) {
        int shift = 0;
        while (mask && !(mask & 1)) {
            mask >>= 1;
            ++shift;
        }
        int bits = 0;
        for (unsigned long m = mask; m; m >>= 1) {
            bits += int(m & 1);
        }
        const unsigned long value = (pixel >> shift) & mask;
        return uint32_t(bits >= 8 ? value >> (bits - 8) : value << (8 - bits));
    };
    w = attributes.width;
    h = attributes.height;
    pixels.resize(std::size_t(w) * std::size_t(h));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            pixels[std::size_t(y) * std::size_t(w) + std::size_t(x)] =
                channel(p, visual->red_mask) << 16 | channel(p, visual->green_mask) << 8 |
                channel(p, visual->blue_mask);
        }
    }
    XDestroyImage(image);
}

uint32_t CCapture::at(int x, int y) const {
    if (x < 0 || y < 0 || x >= w || y >= h) {
        return 0xffffffffu;
    }
    return pixels[std::size_t(y) * std::size_t(w) + std::size_t(x)];
}

bool CCapture::writePortablePixmap(const std::string& path) const {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        return false;
    }
    std::fprintf(file, "P6\n%d %d\n255\n", w, h);
    for (uint32_t p : pixels) {
        const unsigned char rgb[3] = {static_cast<unsigned char>(p >> 16),
                                      static_cast<unsigned char>(p >> 8),
                                      static_cast<unsigned char>(p)};
        std::fwrite(rgb, 1, 3, file);
    }
    return std::fclose(file) == 0;
}

int CCapture::countChanged(const CCapture& other, int left, int top, int right, int bottom) const {
    int changed = 0;
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            changed += at(x, y) != other.at(x, y);
        }
    }
    return changed;
}
