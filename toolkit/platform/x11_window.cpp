/*
 * Copies a window's 32-bit backing buffer to an X window in the pixel format of its visual, and
 * offers small pointer and modifier helpers. prepare must run before anything is sent: it records
 * visual and depth, creates the GC, and builds an XImage over the staging vector. present sends
 * only the area the backing buffer reports as changed, while send converts and uploads any
 * rectangle without flushing.
 */
#include "toolkit/platform/x11_window.h"
#include <X11/Xutil.h>
#include <algorithm>

namespace {

// Position of the lowest set bit, e.g. 11 for 0xF800; 0 for an empty mask.
int shiftOf(unsigned long mask) {
    int shift = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

int bitsOf(unsigned long mask) {
    int bits = 0;
    for (; mask; mask >>= 1) {
        bits += int(mask & 1);
    }
    return bits;
}

// Scales an 8-bit channel into a visual's channel mask.
unsigned long channel(uint32_t value, unsigned long mask) {
    const int bits = bitsOf(mask);
    // Scales 8 bits to the mask's width: for the 5-bit mask 0xF800, 200 becomes 25 and then 25 <<
    // 11; for a 10-bit mask it becomes 800.
    const unsigned long scaled = bits >= 8 ? (value << (bits - 8)) : (value >> (8 - bits));
    return (scaled << shiftOf(mask)) & mask;
}

} // namespace

bool queryPointer(Display* display, CPosition& screen, unsigned& mask) {
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned state = 0;
    // Also fails when the pointer is on another screen, since XQueryPointer then returns False.
    if (!display || !XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX,
                                   &rootY, &x, &y, &state)) {
        return false;
    }
    screen = {rootX, rootY};
    mask = state;
    return true;
}

int modifierBits(unsigned mask) {
    // Mod1 is read as Alt; other modifier bits are dropped.
    return ((mask & ShiftMask) ? kPlatformShift : 0) |
           ((mask & ControlMask) ? kPlatformControl : 0) | ((mask & Mod1Mask) ? kPlatformAlt : 0);
}

CX11Window::CX11Window(Display* display, Window id, int width, int height,
                       CWindowListener* listener)
    : display(display), id(id), backing(width, height), listener(listener) {}

CX11Window::~CX11Window() {
    if (image) {
        image->data = nullptr; // the pixels belong to staging
        XDestroyImage(image);
    }
    if (gc) {
        XFreeGC(display, gc);
    }
}

bool CX11Window::prepare() {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, id, &attributes)) {
        return false;
    }
    visual = attributes.visual;
    depth = attributes.depth;
    // Bits of the depth beyond red, green and blue (the alpha of a 32-bit visual) are set,
    // so that a compositor shows the window opaque.
    const unsigned long depthBits =
        depth >= int(sizeof(unsigned long) * 8) ? ~0ul : (1ul << depth) - 1;
    opaqueBits = depthBits & ~(visual->red_mask | visual->green_mask | visual->blue_mask);
    gc = XCreateGC(display, id, 0, nullptr);
    // One 32-bit word per pixel, matching the image's 32-bit pad and rows of width * 4 bytes.
    staging.assign(std::size_t(backing.width()) * std::size_t(backing.height()), 0);
    image = XCreateImage(display, visual, unsigned(depth), ZPixmap, 0,
                         reinterpret_cast<char*>(staging.data()), unsigned(backing.width()),
                         unsigned(backing.height()), 32, backing.width() * 4);
    return gc && image;
}

CPosition CX11Window::getScreenPosition() {
    if (!open) {
        return {};
    }
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(display, id, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    return {x, y};
}

void CX11Window::giveBackSurface(CSurface* surface) {
    borrowed.giveBack(surface);
    present();
}

void CX11Window::invalidate(const CRectangle& area) {
    if (open && area.width() > 0 && area.height() > 0) {
        XClearArea(display, id, area.left, area.top, unsigned(area.width()),
                   unsigned(area.height()), True);
    }
}

void CX11Window::present() {
    int left, top, right, bottom;
    // Nothing is sent when no area changed, the window is not open, or prepare left no image.
    if (!backing.takeChanges(left, top, right, bottom) || !open || !image) {
        return;
    }
    send(left, top, right, bottom);
    XFlush(display);
}

void CX11Window::send(int left, int top, int right, int bottom) {
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, backing.width());
    bottom = std::min(bottom, backing.height());
    if (left >= right || top >= bottom) {
        return;
    }
    // With 32 bits per pixel and rows exactly width * 4 bytes, pixels go straight into staging,
    // e.g. (3, 2) of a 100-wide window at index 203; any other layout goes through XPutPixel.
    const bool direct = image->bits_per_pixel == 32 && image->bytes_per_line == backing.width() * 4;
    for (int y = top; y < bottom; ++y) {
        const uint32_t* from = backing.row(y);
        for (int x = left; x < right; ++x) {
            const uint32_t c = from[x];
            const unsigned long pixel = opaqueBits | channel(c & 0xff, visual->red_mask) |
                                        channel((c >> 8) & 0xff, visual->green_mask) |
                                        channel((c >> 16) & 0xff, visual->blue_mask);
            if (direct) {
                staging[std::size_t(y) * std::size_t(backing.width()) + std::size_t(x)] =
                    uint32_t(pixel);
            } else {
                XPutPixel(image, x, y, pixel);
            }
        }
    }
    // Only the clamped rectangle is uploaded, at the same position in the window.
    XPutImage(display, id, gc, image, left, top, left, top, unsigned(right - left),
              unsigned(bottom - top));
}
