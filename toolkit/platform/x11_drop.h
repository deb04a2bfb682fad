#pragma once
#include "toolkit/platform/platform.h"
#include <X11/Xlib.h>
#include <cstdint>
#include <string>
#include <vector>

// One window's side of the XDND protocol (version 5): it announces itself with XdndAware,
// answers enter, position, leave and drop from a drag source, fetches the dropped data
// through the XdndSelection and reports the result with XdndFinished. Offered text/uri-list
// becomes a file drop; text/plain;charset=utf-8, UTF8_STRING or text/plain a text drop.
class CX11DropSite {
public:
    CX11DropSite(Display* display, Window window, CPlatformDropTarget* target);
    // Withdraws XdndAware (unless the window is gone) and gives the target's reference back.
    ~CX11DropSite();

    Window window() const { return id; }
    CPlatformDropTarget* target() const { return dropTarget; }

    // Handles the event when it belongs to this site's protocol; true when it did.
    bool handle(const XEvent& event, uint32_t now);
    // Gives up a drop whose data has not come after a while (the source went quiet).
    void checkTimeout(uint32_t now);
    // The window has gone: nothing more is sent or withdrawn.
    void windowGone() { open = false; }

    CX11DropSite(const CX11DropSite&) = delete;
    CX11DropSite& operator=(const CX11DropSite&) = delete;

private:
    void enter(const XClientMessageEvent& message);
    void position(const XClientMessageEvent& message);
    void leave();
    void drop(const XClientMessageEvent& message, uint32_t now);
    void dataArrived(const XSelectionEvent& event);
    // A client message to the source: this window, flags, and data words 2 and 4.
    void sendToSource(Atom type, long flags, long second, long fourth);
    void sendStatus(int32_t effect);
    void sendFinished(bool accepted);
    // Forgets the drag in progress.
    void reset();
    int keysNow() const;

    Display* display;
    Window id;
    CPlatformDropTarget* dropTarget;
    bool open = true;

    // The drag in progress.
    Window source = 0;
    long version = 0;
    Atom offered = 0; // the type that will be asked for, 0 when none is usable
    bool files = false;
    bool entered = false;
    int32_t effect = kDropEffectNone;
    int keys = 0;
    CPosition where;
    bool fetching = false;
    uint32_t fetchStarted = 0;

    Atom xdndAware, xdndEnter, xdndPosition, xdndStatus, xdndLeave, xdndDrop, xdndFinished;
    Atom xdndTypeList, xdndSelection, actionCopy, actionMove, uriList, dropProperty;
    Atom textTypes[3];
};
