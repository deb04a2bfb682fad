/*
 * Runs a modal popup menu on an X display: trackX11PopupMenu builds a CPopupTracker, whose run
 * opens the top level as an override-redirect window, grabs pointer and keyboard to that window,
 * then takes only the events of its own windows until done is set or the connection is lost. Each
 * open level pairs a CPopupLevel, which lays out and draws the items, with a CX11Window that
 * copies the drawing to the server. The levels vector works as a stack: index 0 is the top menu
 * and each later entry is a sub-menu of an item in the one before. Pointer motion, clicks and keys
 * change highlights, open or close deeper levels, and finally set result. The destructor releases
 * both grabs and destroys every window, whichever way run ends.
 */
#include "toolkit/platform/x11_popup.h"
#include "toolkit/platform/font.h"
#include "toolkit/platform/x11_popup_level.h"
#include "toolkit/platform/x11_window.h"
#include <X11/Xatom.h>
#include <X11/keysym.h>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <poll.h>
#include <unistd.h>
#include <vector>

namespace {

// The pointer must move this far from where the menu opened before a release picks an item,
// so that the release of the click that opened the menu does not choose at once.
constexpr int kMoveBeforeRelease = 4;
// Grabs can fail for a moment while another client (a window manager) holds one.
constexpr int kGrabAttempts = 50;
// Pause between grab attempts: 50 tries 10 ms apart give up after roughly half a second.
constexpr useconds_t kGrabRetryMicroseconds = 10000;
// Longest wait in poll before the event queue and the lost-connection flag are checked again.
constexpr int kWaitMilliseconds = 50;
constexpr int kMenuFontSize = 13;

// One open level: what it shows and the window it shows in.
struct COpenLevel {
    std::unique_ptr<CPopupLevel> level;
    std::unique_ptr<CX11Window> window;
    // For example a 120 by 80 window at (300, 200) gives {300, 200, 420, 280}.
    CRectangle screen; // right/bottom exclusive
    // Index of the item in the previous level that opened this one; -1 for the top level.
    int parentItem = -1;
};

class CPopupTracker {
public:
    // Reads the default screen's size once, for placing levels, and creates the one font every
    // level uses; an invalid font is tolerated by CPopupLevel, which then falls back to minimum
    // sizes.
    CPopupTracker(Display* display, int trackingButton, const bool* connectionLost)
        : display(display), trackingButton(trackingButton), connectionLost(connectionLost) {
        const int screen = DefaultScreen(display);
        screenSize = {DisplayWidth(display, screen), DisplayHeight(display, screen)};
        CFontRequest request;
        request.pixelSize = kMenuFontSize;
        font.reset(CPlatformFont::create(request));
    }

    // Also runs when run returned early, so both ungrabs are issued even if a grab was never
    // obtained.
    ~CPopupTracker() {
        XUngrabPointer(display, CurrentTime);
        XUngrabKeyboard(display, CurrentTime);
        closeLevelsAfter(-1);
        XFlush(display);
    }

    // Returns -1 at once for an empty menu, a top level that cannot be opened, or grabs that fail
    // within kGrabAttempts. XCheckIfEvent never blocks; when nothing matching is queued, output is
    // flushed and the socket is polled for at most kWaitMilliseconds, so a lost connection ends
    // the loop within that time even with no input.
    int32_t run(const CMenuTree& menu, const CPosition& where) {
        // Remembered so MotionNotify can tell when the pointer has left the opening point.
        opening = where;
        if (menu.items.empty() || !openLevel(menu, where, nullptr, -1) || !grab()) {
            return -1;
        }
        while (!done && !lost()) {
            XEvent event;
            // Events of other windows stay queued untouched.
            if (XCheckIfEvent(display, &event, &CPopupTracker::isOurs,
                              reinterpret_cast<XPointer>(this))) {
                handle(event);
                continue;
            }
            XFlush(display);
            pollfd wait{ConnectionNumber(display), POLLIN, 0};
            poll(&wait, 1, kWaitMilliseconds);
        }
        // A cancel also sets done, with result -1; only a lost connection gets here with done
        // still false.
        return done ? result : -1;
    }

private:
    bool lost() const { return connectionLost && *connectionLost; }

    // Predicate for XCheckIfEvent: an event counts only when its window belongs to one of the open
    // levels.
    static Bool isOurs(Display*, XEvent* event, XPointer self) {
        const auto* tracker = reinterpret_cast<const CPopupTracker*>(self);
        for (const COpenLevel& open : tracker->levels) {
            if (open.window->id == event->xany.window) {
                return True;
            }
        }
        return False;
    }

    // Both grabs go to the top level's window with owner_events False, so every pointer and key
    // event is reported there, and root coordinates locate it on any level. Each grab is retried
    // on its own; one that succeeded is kept, and retries stop when both hold, attempts run out or
    // the connection is lost.
    bool grab() {
        const Window owner = levels.front().window->id;
        const unsigned mask = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;
        bool pointer = false, keyboard = false;
        for (int i = 0; i < kGrabAttempts && !(pointer && keyboard) && !lost(); ++i) {
            if (!pointer) {
                pointer = XGrabPointer(display, owner, False, mask, GrabModeAsync, GrabModeAsync,
                                       None, None, CurrentTime) == GrabSuccess;
            }
            if (!keyboard) {
                keyboard = XGrabKeyboard(display, owner, False, GrabModeAsync, GrabModeAsync,
                                         CurrentTime) == GrabSuccess;
            }
            if (!(pointer && keyboard)) {
                usleep(kGrabRetryMicroseconds);
            }
        }
        return pointer && keyboard;
    }

    // Opens a level for the menu: at the position (top level) or beside the parent's item.
    bool openLevel(const CMenuTree& menu, const CPosition& where, const COpenLevel* parent,
                   int parentItem) {
        // The level works out its own width and height from the menu and font, so it can be placed
        // before its window exists.
        auto level = std::make_unique<CPopupLevel>(menu, font.get());
        const int w = level->width(), h = level->height();
        CPosition corner;
        // The parent item's rectangle is made absolute by adding the parent's screen corner, e.g.
        // local (2, 24) in a level at (300, 200) becomes (302, 224).
        if (parent) {
            const CRectangle item =
                parent->level->itemRect(parentItem).offsetBy(parent->screen.topLeft());
            corner = CPopupLevel::placeBeside(item, parent->screen, w, h, screenSize);
        } else {
            corner = CPopupLevel::placeOnScreen(where, w, h, screenSize);
        }
        XSetWindowAttributes attributes{};
        // Override-redirect keeps the window manager from moving or framing the menu; with no
        // background pixmap the server does not paint over the window before the level's drawing
        // arrives; only Expose is selected because input arrives through the grab.
        attributes.override_redirect = True;
        attributes.save_under = True;
        attributes.background_pixmap = None;
        attributes.event_mask = ExposureMask;
        const Window id = XCreateWindow(
            display, DefaultRootWindow(display), corner.x, corner.y, unsigned(w), unsigned(h), 0,
            CopyFromParent, InputOutput, CopyFromParent,
            CWOverrideRedirect | CWSaveUnder | CWBackPixmap | CWEventMask, &attributes);
        if (!id) {
            return false;
        }
        const Atom type = XInternAtom(display, "_NET_WM_WINDOW_TYPE", False);
        Atom popup = XInternAtom(display, "_NET_WM_WINDOW_TYPE_POPUP_MENU", False);
        XChangeProperty(display, id, type, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&popup), 1);
        // No listener: this tracker handles the window's events itself.
        auto window = std::make_unique<CX11Window>(display, id, w, h, nullptr);
        // The X window is destroyed here because no COpenLevel owns it yet.
        if (!window->prepare()) {
            XDestroyWindow(display, id);
            return false;
        }
        COpenLevel open;
        open.level = std::move(level);
        open.window = std::move(window);
        open.screen = {corner.x, corner.y, corner.x + w, corner.y + h};
        open.parentItem = parentItem;
        // After this push_back, parent may no longer point into levels, which is why it is only
        // read above.
        levels.push_back(std::move(open));
        // Drawn right after mapping because the window has no background; XSync waits until the
        // server has processed it all.
        XMapRaised(display, id);
        show(levels.size() - 1);
        XSync(display, False);
        return true;
    }

    // Closes every level after the given one (-1: all).
    void closeLevelsAfter(int keep) {
        // Destroys from the deepest level down; keep 0 leaves only the top menu.
        while (int(levels.size()) > keep + 1) {
            XDestroyWindow(display, levels.back().window->id);
            levels.pop_back();
        }
    }

    // Redraws the whole level into the window's backing buffer and sends all of it, flushing so it
    // appears without waiting for the event loop.
    void show(size_t index) {
        COpenLevel& open = levels[index];
        open.level->draw(open.window->backing);
        open.window->send(0, 0, open.level->width(), open.level->height());
        XFlush(display);
    }

    void highlight(size_t index, int item) {
        // Skips the redraw when nothing would change; setHighlighted may still turn a separator
        // into -1.
        if (levels[index].level->highlighted() != item) {
            levels[index].level->setHighlighted(item);
            show(index);
        }
    }

    // The deepest level under a screen position; -1 when none.
    int levelAt(const CPosition& p) const {
        // Searched from the deepest level because a sub-menu overlaps its parent by one pixel
        // (placeBeside starts it at the parent's right - 1), and on that shared column the
        // sub-menu must win.
        for (size_t i = levels.size(); i-- > 0;) {
            const CRectangle& r = levels[i].screen;
            if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom) {
                return int(i);
            }
        }
        return -1;
    }

    static bool opensSubMenu(const CMenuTreeItem& item) {
        // A greyed or disabled item with a sub-menu can be highlighted but never opens it.
        return item.subMenu && !(item.flags & (kMenuItemGreyed | kMenuItemDisabled));
    }

    void openSubMenu(size_t index, int item) {
        // When the next level already belongs to this item, only its deeper levels close, so
        // moving along an opened item does not rebuild its sub-menu. Otherwise the old sub-menu is
        // replaced; if openLevel fails, index stays the deepest level.
        if (levels.size() > index + 1 && levels[index + 1].parentItem == item) {
            closeLevelsAfter(int(index) + 1);
            return;
        }
        closeLevelsAfter(int(index));
        openLevel(*levels[index].level->menu().items[size_t(item)].subMenu, {}, &levels[index],
                  item);
    }

    // The pointer is at a screen position: highlight the item under it and open its sub-menu.
    void hover(const CPosition& p) {
        const int index = levelAt(p);
        if (index < 0) {
            // Outside every level the deepest level loses its highlight, unless the highlighted
            // item has a sub-menu.
            COpenLevel& deepest = levels.back();
            const int lit = deepest.level->highlighted();
            if (lit >= 0 && !deepest.level->menu().items[size_t(lit)].subMenu) {
                highlight(levels.size() - 1, -1);
            }
            return;
        }
        COpenLevel& open = levels[size_t(index)];
        // itemAt takes local coordinates; it gives -1 over the border and a separator's index over
        // a separator, which highlight then clears.
        const int item = open.level->itemAt(p - open.screen.topLeft());
        highlight(size_t(index), item);
        if (item >= 0 && opensSubMenu(open.level->menu().items[size_t(item)])) {
            openSubMenu(size_t(index), item);
        } else {
            // Moving onto a plain item, a separator or the border closes any sub-menu opened from
            // this level.
            closeLevelsAfter(index);
        }
    }

    void choose(const CMenuTreeItem& item) {
        // An item isChoosable rejects, such as a greyed one, leaves the menu open.
        if (item.isChoosable()) {
            result = item.command;
            done = true;
        }
    }

    void pick(const CPosition& p) {
        const int index = levelAt(p);
        // A release over no level or over a border does nothing and tracking goes on.
        if (index < 0) {
            return;
        }
        COpenLevel& open = levels[size_t(index)];
        const int item = open.level->itemAt(p - open.screen.topLeft());
        if (item >= 0) {
            choose(open.level->menu().items[size_t(item)]);
        }
    }

    bool picksOnRelease(unsigned button) const {
        // Button1 always picks; Button3 picks only when tracking started with the right button;
        // Button2 never picks.
        return button == Button1 || (button == Button3 && trackingButton == kPlatformRight);
    }

    void handle(XEvent& event) {
        switch (event.type) {
        case Expose:
            for (size_t i = 0; i < levels.size(); ++i) {
                // Waits for the last Expose of a series (count 0), then redraws the whole level
                // once.
                if (levels[i].window->id == event.xexpose.window && event.xexpose.count == 0) {
                    show(i);
                }
            }
            break;
        case MotionNotify: {
            const CPosition p(event.xmotion.x_root, event.xmotion.y_root);
            // Either axis counts: opened at (100, 100), motion to (103, 102) is not yet a move, to
            // (104, 100) is.
            if (std::abs(p.x - opening.x) >= kMoveBeforeRelease ||
                std::abs(p.y - opening.y) >= kMoveBeforeRelease) {
                moved = true;
            }
            hover(p);
            break;
        }
        case ButtonPress: {
            if (event.xbutton.button > Button3) {
                break; // the wheel
            }
            const CPosition p(event.xbutton.x_root, event.xbutton.y_root);
            if (levelAt(p) < 0) {
                done = true; // a click outside cancels
                result = -1;
                break;
            }
            // A press inside counts as moved, so the release of this same click picks even without
            // motion.
            moved = true;
            hover(p);
            break;
        }
        case ButtonRelease:
            if (moved && picksOnRelease(event.xbutton.button)) {
                pick({event.xbutton.x_root, event.xbutton.y_root});
            }
            break;
        case KeyPress:
            // Index 0 gives the unshifted keysym, so Shift does not change which key is seen.
            key(XLookupKeysym(&event.xkey, 0));
            break;
        default:
            break;
        }
    }

    void key(KeySym sym) {
        // Keys act on the deepest level only; levels is never empty here, because the top level
        // stays open until the destructor.
        const size_t deepest = levels.size() - 1;
        CPopupLevel& level = *levels[deepest].level;
        const int lit = level.highlighted();
        switch (sym) {
        case XK_Down:
        case XK_KP_Down:
            highlight(deepest, level.nextNavigable(1));
            break;
        case XK_Up:
        case XK_KP_Up:
            highlight(deepest, level.nextNavigable(-1));
            break;
        case XK_Right:
        case XK_KP_Right:
            // Right enters the highlighted item's sub-menu, else moves to the nearest item of the
            // next column, else does nothing.
            if (lit >= 0 && opensSubMenu(level.menu().items[size_t(lit)])) {
                enterSubMenu(deepest, lit);
            } else if (level.besideNavigable(1) >= 0) {
                highlight(deepest, level.besideNavigable(1));
            }
            break;
        case XK_Left:
        case XK_KP_Left:
            // Left prefers the previous column and only then closes the deepest sub-menu, back to
            // its parent, whose highlight is unchanged.
            if (level.besideNavigable(-1) >= 0) {
                highlight(deepest, level.besideNavigable(-1));
            } else if (deepest > 0) {
                closeLevelsAfter(int(deepest) - 1);
            }
            break;
        case XK_Return:
        case XK_KP_Enter:
        case XK_space:
            // With nothing highlighted these keys do nothing.
            if (lit >= 0 && opensSubMenu(level.menu().items[size_t(lit)])) {
                enterSubMenu(deepest, lit);
            } else if (lit >= 0) {
                choose(level.menu().items[size_t(lit)]);
            }
            break;
        case XK_Escape:
            // Escape backs out one level at a time and cancels only from the top level.
            if (deepest > 0) {
                closeLevelsAfter(int(deepest) - 1);
            } else {
                done = true;
                result = -1;
            }
            break;
        default:
            break;
        }
    }

    void enterSubMenu(size_t index, int item) {
        // Opening by keyboard also highlights the sub-menu's first navigable item, e.g. its third
        // when the first two are a separator and a greyed item; if that sub-menu was already open,
        // nextNavigable starts after its current highlight.
        openSubMenu(index, item);
        if (levels.size() > index + 1) {
            CPopupLevel& sub = *levels.back().level;
            highlight(levels.size() - 1, sub.nextNavigable(1));
        }
    }

    Display* display;
    int trackingButton;
    // May be null; when set, tracking stops as soon as it reads true.
    const bool* connectionLost;
    CPosition screenSize;
    std::unique_ptr<CPlatformFont> font;
    std::vector<COpenLevel> levels;
    CPosition opening;
    // Whether a release may pick; set by leaving the opening point or by a press inside a level.
    bool moved = false;
    bool done = false;
    // The chosen command; stays -1 unless choose ran.
    int32_t result = -1;
};

} // namespace

int32_t trackX11PopupMenu(Display* display, const CMenuTree& menu, const CPosition& where,
                          int trackingButton, const bool* connectionLost) {
    // A null display or an already lost connection is refused before anything is opened or
    // grabbed.
    if (!display || (connectionLost && *connectionLost)) {
        return -1;
    }
    CPopupTracker tracker(display, trackingButton, connectionLost);
    return tracker.run(menu, where);
}
