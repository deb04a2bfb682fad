/*
 * Runs the platform on X11 through one Xlib connection shared by every window it creates. connect
 * opens it lazily and installs error and I/O handlers that count or note failures on this
 * connection and pass those of others on; disconnectIfUnused closes it and restores the handlers
 * once no window is listed. pumpEvents drains the queue, offering each event first to the drop
 * sites and then to the owning window's listener, and checks after each callback that the window
 * is still listed. A broken connection becomes onDestroyed calls through loseConnection, while the
 * window objects stay until destroyWindow.
 */
#include "toolkit/platform/x11_platform.h"
#include "toolkit/platform/borrowed_surfaces.h"
#include "toolkit/platform/desktop_scale.h"
#include "toolkit/platform/dialogs/message_box.h"
#include "toolkit/platform/menu_tree.h"
#include "toolkit/platform/pixel_buffer.h"
#include "toolkit/platform/surface.h"
#include "toolkit/platform/x11_drop.h"
#include "toolkit/platform/x11_popup.h"
#include "toolkit/platform/x11_window.h"
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <sys/stat.h>

namespace {

// Lets the process-wide handlers tell this platform's connection from the host's; null while
// closed.
Display* gOwnDisplay = nullptr;
XErrorHandler gPreviousErrorHandler = nullptr;
// Never reset; createWindow compares its value before and after a synced request.
int gErrorCount = 0;
XIOErrorHandler gPreviousIOErrorHandler = nullptr;
// Set when our connection to the X server broke; the process goes on without it.
bool gConnectionLost = false;

// A broken connection of ours is noted and survived; other connections of the process (the
// host's) get the handler that was there before, which normally ends the process.
int onIOError(Display* display) {
    if (display == gOwnDisplay) {
        gConnectionLost = true;
        return 0;
    }
    return gPreviousIOErrorHandler ? gPreviousIOErrorHandler(display) : 0;
}

// Installed as Xlib's exit handler for this connection, so after an I/O error only the flag is set
// instead of the process being ended.
void onConnectionLost(Display* display, void*) {
    if (display == gOwnDisplay) {
        gConnectionLost = true;
    }
}

// Errors on our own connection are counted and ignored; those of other connections in the
// process (the host's) go to the handler that was there before.
int onXError(Display* display, XErrorEvent* event) {
    if (display == gOwnDisplay) {
        ++gErrorCount;
        return 0;
    }
    return gPreviousErrorHandler ? gPreviousErrorHandler(display, event) : 0;
}

} // namespace

// A function-local static, created on first use and destroyed at process exit.
CX11Platform& CX11Platform::instance() {
    static CX11Platform platform;
    return platform;
}

CPlatform& getNativePlatform() {
    return CX11Platform::instance();
}

// Drop sites go first so each ends its drag and releases its target while the window objects still
// exist; with windows then empty, the connection is closed.
CX11Platform::~CX11Platform() {
    dropSites.clear();
    for (CX11Window* window : windows) {
        delete window;
    }
    windows.clear();
    disconnectIfUnused();
}

// An open connection is reused, so repeated calls are harmless.
bool CX11Platform::connect() {
    if (display) {
        return true;
    }
    display = XOpenDisplay(nullptr);
    if (!display) {
        return false;
    }
    gOwnDisplay = display;
    gConnectionLost = false;
    // Without these, a broken connection would end the host's process.
    XSetIOErrorExitHandler(display, onConnectionLost, nullptr);
    const XIOErrorHandler previousIO = XSetIOErrorHandler(onIOError);
    // On a reconnect ours is still installed; saving it as the previous handler would make
    // onIOError call itself for foreign displays.
    if (previousIO != onIOError) {
        gPreviousIOErrorHandler = previousIO;
    }
    // The same guard for the protocol error handler.
    const XErrorHandler previous = XSetErrorHandler(onXError);
    if (previous != onXError) {
        gPreviousErrorHandler = previous;
    }
    return true;
}

void CX11Platform::disconnectIfUnused() {
    if (!display || !windows.empty()) {
        return;
    }
    // Syncing a dead connection would fail again; otherwise pending requests are sent and answered
    // before closing.
    if (!gConnectionLost) {
        XSync(display, False);
    }
    XCloseDisplay(display);
    display = nullptr;
    gOwnDisplay = nullptr;
    // Put the previous error handler back, unless someone has replaced ours since: the library
    // may be unloaded while the host goes on.
    const XErrorHandler current = XSetErrorHandler(gPreviousErrorHandler);
    // XSetErrorHandler returns the handler it replaced; if that was not ours, it is reinstalled so
    // another party's handler stays in place.
    if (current != onXError) {
        XSetErrorHandler(current);
    }
    gPreviousErrorHandler = nullptr;
    // The I/O handler is restored the same way.
    const XIOErrorHandler currentIO = XSetIOErrorHandler(gPreviousIOErrorHandler);
    if (currentIO != onIOError) {
        XSetIOErrorHandler(currentIO);
    }
    gPreviousIOErrorHandler = nullptr;
}

bool CX11Platform::isConnectionLost() {
    return gConnectionLost;
}

int CX11Platform::connectionNumber() const {
    // -1 also after the connection broke, though the display is kept until the last window goes.
    return display && !gConnectionLost ? ConnectionNumber(display) : -1;
}

int CX11Platform::errorCount() const {
    return gErrorCount;
}

CX11Window* CX11Platform::findWindow(unsigned long id) const {
    for (CX11Window* window : windows) {
        if (window->id == id) {
            return window;
        }
    }
    return nullptr;
}

// parent is the host's X window id carried in a pointer; a null parent or non-positive size fails
// before any connection is opened.
CPlatformWindow* CX11Platform::createWindow(void* parent, int width, int height,
                                            const char* className, CWindowListener* listener) {
    if (!parent || width <= 0 || height <= 0 || !connect()) {
        return nullptr;
    }
    const Window parentId = Window(reinterpret_cast<uintptr_t>(parent));
    // X errors arrive asynchronously; the XSync below makes any error for this request, such as a
    // parent that does not exist, be counted before the comparison.
    const int errorsBefore = gErrorCount;
    XSetWindowAttributes attributes{};
    attributes.background_pixmap = None; // paints come from our own bitmap: no flashing
    attributes.event_mask =
        ExposureMask | ButtonPressMask | KeyPressMask | KeyReleaseMask | StructureNotifyMask;
    const Window id =
        XCreateWindow(display, parentId, 0, 0, unsigned(width), unsigned(height), 0, CopyFromParent,
                      InputOutput, CopyFromParent, CWBackPixmap | CWEventMask, &attributes);
    XSync(display, False);
    if (!id || gErrorCount != errorsBefore) {
        if (id && gErrorCount == errorsBefore) {
            XDestroyWindow(display, id);
        }
        // Closes a connection that was opened just for this window.
        disconnectIfUnused();
        return nullptr;
    }
    if (className) {
        // Name and class are both set to className.
        XClassHint hint;
        hint.res_name = const_cast<char*>(className);
        hint.res_class = const_cast<char*>(className);
        XSetClassHint(display, id, &hint);
    }
    CX11Window* window = new CX11Window(display, id, width, height, listener);
    // If the window object cannot be prepared, the X window is destroyed too.
    if (!window->prepare()) {
        delete window;
        XDestroyWindow(display, id);
        disconnectIfUnused();
        return nullptr;
    }
    windows.push_back(window);
    // Mapped only after the object is listed, so its first Expose finds it.
    XMapWindow(display, id);
    XSync(display, False);
    return window;
}

void CX11Platform::destroyWindow(CPlatformWindow* platformWindow) {
    // Only windows created here are accepted; any other pointer is ignored.
    auto found = std::find(windows.begin(), windows.end(), platformWindow);
    if (found == windows.end()) {
        return;
    }
    CX11Window* window = *found;
    // Revoked while the window is still listed and its open flag is valid, so the drop site knows
    // whether XdndAware may still be removed.
    revokeDropTarget(window);
    windows.erase(found);
    // A window the server already destroyed, by DestroyNotify or a lost connection, is not
    // destroyed again.
    if (window->open) {
        XDestroyWindow(display, window->id);
    }
    delete window;
    disconnectIfUnused();
}

namespace {

// Arrow keys as the host numbers them; other keys carry their character only.
uint8_t virtualKeyOf(KeySym sym) {
    switch (sym) {
    case XK_Left:
        return 11;
    case XK_Up:
        return 12;
    case XK_Right:
        return 13;
    case XK_Down:
        return 14;
    default:
        return 0;
    }
}

CPlatformKey keyOf(XKeyEvent& event) {
    char text[8] = {};
    KeySym sym = NoSymbol;
    // One byte less than the buffer is passed so text stays NUL-terminated; an arrow key reports
    // no character.
    const int length = XLookupString(&event, text, sizeof text - 1, &sym, nullptr);
    CPlatformKey key;
    key.virtualKey = virtualKeyOf(sym);
    if (length > 0 && key.virtualKey == 0) {
        key.character = static_cast<unsigned char>(text[0]);
    }
    // Bit 1 is Shift, bit 2 Alt (Mod1), bit 4 Control: Shift with Control gives 5.
    key.modifiers =
        uint8_t(((event.state & ShiftMask) ? 1 : 0) | ((event.state & Mod1Mask) ? 2 : 0) |
                ((event.state & ControlMask) ? 4 : 0));
    return key;
}

} // namespace

void CX11Platform::loseConnection() {
    // Every window is gone with the connection; the objects stay until destroyWindow.
    for (auto& site : dropSites) {
        site->windowGone();
    }
    // A copy, since onDestroyed may call destroyWindow and change windows; each entry is checked
    // to be listed and open first, so no listener hears it twice.
    const std::vector<CX11Window*> open = windows;
    for (CX11Window* window : open) {
        if (findWindow(window->id) == window && window->open) {
            window->open = false;
            if (window->listener) {
                window->listener->onDestroyed(window);
            }
        }
    }
    // Returns at once while windows remain, so the display stays until the last destroyWindow;
    // later pumpEvents calls come back here without notifying again.
    disconnectIfUnused();
}

void CX11Platform::pumpEvents() {
    // A break noticed since the last pump, for example during a popup, is handled before any
    // reading.
    if (display && gConnectionLost) {
        loseConnection();
        return;
    }
    while (display && !gConnectionLost && XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        // Drop sites see each event first, including a drag source's DestroyNotify, which is then
        // not dispatched further.
        if (handleDropEvent(event)) {
            continue;
        }
        CX11Window* window = findWindow(event.xany.window);
        if (!window || !window->open) {
            continue;
        }
        // The id is kept so the window can be looked up again after a callback that may have
        // deleted it.
        const Window id = window->id;
        switch (event.type) {
        case Expose: {
            const CRectangle area(event.xexpose.x, event.xexpose.y,
                                  event.xexpose.x + event.xexpose.width,
                                  event.xexpose.y + event.xexpose.height);
            // A series of Expose events is merged into one bounding rectangle: (0,0)-(10,10) and
            // (20,5)-(30,15) give (0,0)-(30,15).
            if (!window->exposed) {
                window->exposure = area;
                window->exposed = true;
            } else {
                window->exposure = {std::min(window->exposure.left, area.left),
                                    std::min(window->exposure.top, area.top),
                                    std::max(window->exposure.right, area.right),
                                    std::max(window->exposure.bottom, area.bottom)};
            }
            // count > 0 means more Expose events of this series follow; painting waits for the
            // last.
            if (event.xexpose.count > 0) {
                break;
            }
            window->exposed = false;
            const CRectangle dirty = window->exposure;
            {
                CSurface surface(&window->backing);
                if (window->listener) {
                    window->listener->onPaint(window, &surface, dirty);
                }
            }
            // The listener may have destroyed the window.
            if (findWindow(id) == window && window->open) {
                window->backing.markChanged(dirty.left, dirty.top, dirty.right, dirty.bottom);
                window->present();
            }
            break;
        }
        case ButtonPress: {
            const CPosition where(event.xbutton.x, event.xbutton.y);
            const unsigned button = event.xbutton.button;
            // Buttons 4 to 7 are wheel steps: 4 and 7 give +1, 5 and 6 give -1, and 6 and 7 are
            // horizontal.
            if (button >= 4 && button <= 7) {
                const bool horizontal = button >= 6;
                const float distance = (button == 4 || button == 7) ? 1.0f : -1.0f;
                if (window->listener) {
                    window->listener->onWheel(window, where, distance, horizontal);
                }
            } else if (button >= 1 && button <= 3 && !dispatchingButton) {
                // A press that arrives while a click is still being tracked (events pumped
                // from inside a drag loop) is dropped.
                dispatchingButton = true;
                // Indexed by button number 1 to 3; index 0 is unused.
                const unsigned pressedMasks[4] = {0, Button1Mask, Button2Mask, Button3Mask};
                // Lets getButtonState report this button as held during the first
                // kPressHoldMilliseconds of the dispatch.
                pressButtonMask = pressedMasks[button];
                pressTick = getTickCount();
                if (window->listener) {
                    window->listener->onButtonDown(window, where, int(button));
                }
                pressButtonMask = 0;
                dispatchingButton = false;
            }
            break;
        }
        case KeyPress:
            if (window->listener) {
                window->listener->onKeyDown(window, keyOf(event.xkey));
            }
            break;
        case KeyRelease:
            if (window->listener) {
                window->listener->onKeyUp(window, keyOf(event.xkey));
            }
            break;
        case DestroyNotify:
            // The drop site is told first, so it neither removes XdndAware nor sends to a source
            // afterwards.
            if (event.xdestroywindow.window == id) {
                window->open = false;
                if (CX11DropSite* site = findDropSite(id)) {
                    site->windowGone();
                }
                if (window->listener) {
                    window->listener->onDestroyed(window);
                }
            }
            break;
        default:
            break;
        }
        // Presents after every event unless a callback removed the window.
        if (findWindow(id) == window) {
            window->present();
        }
    }
    // The connection may have broken while reading or inside a callback.
    if (display && gConnectionLost) {
        loseConnection();
        return;
    }
    // Timeouts are checked once per pump, after the queue is empty.
    const uint32_t now = getTickCount();
    for (auto& site : dropSites) {
        site->checkTimeout(now);
    }
}

bool CX11Platform::handleDropEvent(const XEvent& event) {
    // One timestamp serves every site; it becomes a drop's recorded start time.
    const uint32_t now = getTickCount();
    for (auto& site : dropSites) {
        if (site->handle(event, now)) {
            return true;
        }
    }
    return false;
}

CX11DropSite* CX11Platform::findDropSite(unsigned long id) const {
    for (const auto& site : dropSites) {
        if (site->window() == id) {
            return site.get();
        }
    }
    return nullptr;
}

CPosition CX11Platform::getCursorPosition() {
    CPosition screen;
    unsigned mask = 0;
    queryPointer(display, screen, mask);
    return screen;
}

int CX11Platform::getButtonState() {
    CPosition screen;
    unsigned mask = 0;
    if (!queryPointer(display, screen, mask)) {
        return 0;
    }
    // pressButtonMask is non-zero only inside a ButtonPress dispatch; the unsigned difference
    // keeps the age correct across a tick wrap.
    if (pressButtonMask != 0 && getTickCount() - pressTick < kPressHoldMilliseconds) {
        mask |= pressButtonMask;
    }
    return stateFromMask(mask);
}

int CX11Platform::stateFromMask(unsigned mask) {
    // The server reports logical buttons; the toolkit wants the physical ones (it applies the
    // desktop's swap itself), so undo the pointer mapping.
    unsigned char map[16] = {};
    // map[i] is the logical button of physical button i+1; physical buttons beyond count map to
    // themselves.
    const int count = XGetPointerMapping(display, map, sizeof map);
    const unsigned logicalMasks[4] = {0, Button1Mask, Button2Mask, Button3Mask};
    const int physicalBits[4] = {0, kPlatformLeft, kPlatformMiddle, kPlatformRight};
    int state = modifierBits(mask);
    for (int physical = 1; physical <= 3; ++physical) {
        // With a left-handed map {3,2,1}, physical 1 reads logical 3, so a set Button3Mask reports
        // kPlatformLeft.
        const int logical = physical <= count ? map[physical - 1] : physical;
        if (logical >= 1 && logical <= 3 && (mask & logicalMasks[logical])) {
            state |= physicalBits[physical];
        }
    }
    return state;
}

double CX11Platform::getDesktopScale(void*) {
    // A connection of its own: the resource string is read when a display is opened, so this
    // sees the desktop's settings of now.
    std::string resources;
    if (Display* own = XOpenDisplay(nullptr)) {
        if (const char* text = XResourceManagerString(own)) {
            resources = text;
        }
        XCloseDisplay(own);
    }
    // The resource string, possibly empty, and the two variables, null when unset, are weighed by
    // desktopScaleFromSettings.
    return desktopScaleFromSettings(resources.c_str(), std::getenv("GDK_SCALE"),
                                    std::getenv("QT_SCALE_FACTOR"));
}

bool CX11Platform::areButtonsSwapped() {
    // A connection opened just for this query is closed again afterwards.
    const bool wasConnected = display != nullptr;
    if (!connect()) {
        return false;
    }
    unsigned char map[16] = {};
    const int count = XGetPointerMapping(display, map, sizeof map);
    // Swapped means physical 1 is logical 3 and physical 3 is logical 1; the middle button is not
    // checked.
    const bool swapped = count >= 3 && map[0] == 3 && map[2] == 1;
    if (!wasConnected) {
        disconnectIfUnused();
    }
    return swapped;
}

uint32_t CX11Platform::getTickCount() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Milliseconds of the monotonic clock truncated to 32 bits, so the value wraps about every
    // 49.7 days; callers compare by unsigned difference.
    return uint32_t(uint64_t(now.tv_sec) * 1000u + uint64_t(now.tv_nsec) / 1000000u);
}

void CX11Platform::sleep(uint32_t milliseconds) {
    timespec wait{};
    wait.tv_sec = time_t(milliseconds / 1000);
    wait.tv_nsec = long(milliseconds % 1000) * 1000000L;
    // nanosleep writes the remaining time back into wait, so after a signal the sleep resumes with
    // what is left.
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
}

void CX11Platform::debugOutput(const char* text) {
    if (text) {
        std::fputs(text, stderr);
    }
}

CPlatformMenu* CX11Platform::createPopupMenu() {
    return new CMenuTree;
}

bool CX11Platform::appendMenuItem(CPlatformMenu* menu, const char* text, int32_t command,
                                  int flags) {
    // A menu not made by createPopupMenu fails the cast and the call returns false.
    auto* tree = dynamic_cast<CMenuTree*>(menu);
    return tree && tree->append(text, command, flags);
}

bool CX11Platform::appendSubMenu(CPlatformMenu* menu, const char* text, CPlatformMenu* subMenu,
                                 int flags) {
    auto* tree = dynamic_cast<CMenuTree*>(menu);
    return tree && tree->appendSubMenu(text, subMenu, flags);
}

int32_t CX11Platform::trackPopupMenu(CPlatformMenu* menu, const CPosition& where,
                                     int trackingButton, CPlatformWindow*) {
    auto* tree = dynamic_cast<CMenuTree*>(menu);
    const bool wasConnected = display != nullptr;
    if (!tree || !connect()) {
        return -1;
    }
    // The flag's address lets the tracking loop report a broken connection, which is handled right
    // after.
    const int32_t command =
        trackX11PopupMenu(display, *tree, where, trackingButton, &gConnectionLost);
    if (gConnectionLost) {
        loseConnection();
    }
    // Only a connection opened for this popup is closed.
    if (!wasConnected) {
        disconnectIfUnused();
    }
    return command;
}

void CX11Platform::destroyPopupMenu(CPlatformMenu* menu) {
    delete menu;
}

void CX11Platform::showMessageBox(const char* caption, const char* message) {
    showDesktopMessageBox(caption, message);
}

bool CX11Platform::registerDropTarget(CPlatformWindow* platformWindow,
                                      CPlatformDropTarget* target) {
    auto found = std::find(windows.begin(), windows.end(), platformWindow);
    // One site per window, and only for a listed, open window.
    if (found == windows.end() || !target || !(*found)->open || findDropSite((*found)->id)) {
        return false;
    }
    // The site's constructor sets XdndAware; the flush sends it to the server at once.
    dropSites.push_back(std::make_unique<CX11DropSite>(display, (*found)->id, target));
    XFlush(display);
    return true;
}

void CX11Platform::revokeDropTarget(CPlatformWindow* platformWindow) {
    auto* window = dynamic_cast<CX11Window*>(platformWindow);
    for (auto site = dropSites.begin(); site != dropSites.end(); ++site) {
        if (window && (*site)->window() == window->id) {
            // A window the server already destroyed gets its site marked gone, so the site's
            // destructor neither removes XdndAware nor sends to the source.
            if (!window->open) {
                (*site)->windowGone();
            }
            // Erasing destroys the site, which ends an entered drag and releases the target.
            dropSites.erase(site);
            return;
        }
    }
}

bool CX11Platform::resolveShortcut(char* path, size_t capacity) {
    struct stat link {};
    // lstat examines the link itself; a path that is not a link is left untouched and false is
    // returned.
    if (!path || lstat(path, &link) != 0 || !S_ISLNK(link.st_mode)) {
        return false;
    }
    // realpath resolves every link in the chain and allocates the result, freed below.
    char* target = realpath(path, nullptr);
    if (!target) {
        return false; // a dangling link stays as it is
    }
    const size_t length = std::strlen(target);
    // When the target does not fit, path is left unchanged and false is returned.
    const bool fits = length + 1 <= capacity;
    if (fits) {
        std::memcpy(path, target, length + 1);
    }
    std::free(target);
    return fits;
}
