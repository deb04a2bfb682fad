#pragma once
#include "toolkit/platform/borrowed_surfaces.h"
#include "toolkit/platform/pixel_buffer.h"
#include "toolkit/platform/platform.h"
#include <X11/Xlib.h>
#include <vector>

// The pointer read now: its screen position and the server's button and key mask. False (and
// nothing changed) when the server does not answer.
bool queryPointer(Display* display, CPosition& screen, unsigned& mask);
// The Shift, Control and Alt keys of a server mask as kPlatform* bits.
int modifierBits(unsigned mask);

// One X11 window with its backing bitmap and the image that carries it to the server: the
// frame window's child window, and the windows of an open popup menu.
class CX11Window : public CPlatformWindow {
public:
    CX11Window(Display* display, Window id, int width, int height, CWindowListener* listener);
    ~CX11Window() override;

    // Reads the window's visual and makes the drawing objects; false when that fails.
    bool prepare();

    int width() const override { return backing.width(); }
    int height() const override { return backing.height(); }
    bool isOpen() const override { return open; }
    CPosition getScreenPosition() override;
    CSurface* borrowSurface() override { return borrowed.lend(&backing); }
    void giveBackSurface(CSurface* surface) override;
    void invalidate(const CRectangle& area) override;
    uintptr_t nativeHandle() const override { return id; }

    // Sends what changed in the backing bitmap to the window.
    void present();
    // Sends a part of the backing bitmap (right/bottom exclusive) to the window.
    void send(int left, int top, int right, int bottom);

    Display* display;
    Window id;
    CPixelBuffer backing;
    CWindowListener* listener;
    bool open = true;
    Visual* visual = nullptr;
    int depth = 0;
    unsigned long opaqueBits = 0;
    GC gc = nullptr;
    XImage* image = nullptr;
    std::vector<uint32_t> staging;
    CBorrowedSurfaces borrowed;
    // The area of the expose events collected so far.
    bool exposed = false;
    CRectangle exposure;
};
