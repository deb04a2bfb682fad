/*
 * Implements the drop-target side of XDND for one window. The constructor interns the protocol
 * atoms and sets XdndAware. handle routes enter, position, leave and drop messages, the
 * SelectionNotify that answers the data request, and the source window's DestroyNotify to private
 * steps that share the drag state: source, version, offered type, effect, keys, where and
 * fetching. A drag runs enter, then any number of positions (each answered with XdndStatus), then
 * drop, which asks for the selection into a property of this window. dataArrived reads that
 * property into a CX11DragData, hands it to the target and sends XdndFinished, while checkTimeout
 * ends a fetch the source never answers.
 */
#include "toolkit/platform/x11_drop.h"
#include "toolkit/platform/x11_uri_list.h"
#include "toolkit/platform/x11_window.h"
#include <X11/Xatom.h>
#include <algorithm>
#include <cstring>

namespace {

// The version announced in XdndAware and the highest one used with any source; enter takes the
// smaller of this and the source's.
constexpr long kXdndVersion = 5;
// Oldest source version we talk to.
constexpr long kOldestVersion = 3;
// A drop whose data has not arrived by then is given up.
constexpr uint32_t kFetchTimeoutMilliseconds = 5000;
// Largest dropped data we read (in 32-bit units, as the property call counts).
constexpr long kMaxDataLongs = 4 * 1024 * 1024 / 4;

// The data of one drag as the drop target reads it.
class CX11DragData : public CDragData {
public:
    // Which kinds are offered is fixed here; the contents are filled in by dataArrived, which sets
    // arrived only once the property was read whole, so before that every getter fails.
    CX11DragData(bool files, bool text) : files(files), text(text) {}

    bool offersText() override { return text; }
    bool offersFiles() override { return files; }
    // Copies the raw bytes and appends a NUL so the block can be read as a C string; the received
    // bytes carry no terminator.
    bool getText(std::vector<char>& block) override {
        if (!text || !arrived) {
            return false;
        }
        block = bytes;
        block.push_back(0);
        return true;
    }
    // The count is written even when the call fails; it stays 0 until paths are filled.
    bool getFileCount(int32_t& count) override {
        count = int32_t(paths.size());
        return files && arrived;
    }
    // Copies the path with its terminator and fails without writing when the index is out of range
    // or capacity is short: a 10-character path needs capacity 11.
    bool getFile(int32_t index, char* path, size_t capacity) override {
        if (!files || !arrived || index < 0 || size_t(index) >= paths.size() ||
            paths[size_t(index)].size() + 1 > capacity) {
            return false;
        }
        std::memcpy(path, paths[size_t(index)].c_str(), paths[size_t(index)].size() + 1);
        return true;
    }

    bool files;
    bool text;
    bool arrived = false;
    std::vector<char> bytes;
    std::vector<std::string> paths;
};

} // namespace

// Every atom is interned once here so the event handlers only compare numbers; the reference taken
// on the target is given back in the destructor.
CX11DropSite::CX11DropSite(Display* display, Window window, CPlatformDropTarget* target)
    : display(display), id(window), dropTarget(target) {
    xdndAware = XInternAtom(display, "XdndAware", False);
    xdndEnter = XInternAtom(display, "XdndEnter", False);
    xdndPosition = XInternAtom(display, "XdndPosition", False);
    xdndStatus = XInternAtom(display, "XdndStatus", False);
    xdndLeave = XInternAtom(display, "XdndLeave", False);
    xdndDrop = XInternAtom(display, "XdndDrop", False);
    xdndFinished = XInternAtom(display, "XdndFinished", False);
    xdndTypeList = XInternAtom(display, "XdndTypeList", False);
    xdndSelection = XInternAtom(display, "XdndSelection", False);
    actionCopy = XInternAtom(display, "XdndActionCopy", False);
    actionMove = XInternAtom(display, "XdndActionMove", False);
    uriList = XInternAtom(display, "text/uri-list", False);
    dropProperty = XInternAtom(display, "TALVIR_DROPPED_DATA", False);
    // In order of preference.
    textTypes[0] = XInternAtom(display, "text/plain;charset=utf-8", False);
    textTypes[1] = XInternAtom(display, "UTF8_STRING", False);
    textTypes[2] = XInternAtom(display, "text/plain", False);
    dropTarget->addReference();
    // XdndAware holds one 32-bit item, the version; Xlib takes format-32 data as longs, hence the
    // long variable.
    long announced = kXdndVersion;
    XChangeProperty(display, id, xdndAware, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&announced), 1);
}

// A drag still entered is ended for the target first, so it does not keep drag feedback for a site
// that no longer exists.
CX11DropSite::~CX11DropSite() {
    if (entered) {
        dropTarget->dragLeave();
    }
    if (open) {
        XDeleteProperty(display, id, xdndAware);
    }
    dropTarget->release();
}

bool CX11DropSite::handle(const XEvent& event, uint32_t now) {
    // Only 32-bit client messages addressed to this window are treated as XDND; a client message
    // of another type is left for the caller.
    if (event.type == ClientMessage && event.xclient.window == id && event.xclient.format == 32) {
        const XClientMessageEvent& message = event.xclient;
        if (message.message_type == xdndEnter) {
            enter(message);
        } else if (message.message_type == xdndPosition) {
            position(message);
        } else if (message.message_type == xdndLeave) {
            // A leave from a window other than the current source is consumed but ignored.
            if (Window(message.data.l[0]) == source) {
                leave();
            }
        } else if (message.message_type == xdndDrop) {
            drop(message, now);
        } else {
            return false;
        }
        return true;
    }
    if (event.type == SelectionNotify && event.xselection.requestor == id &&
        event.xselection.selection == xdndSelection) {
        dataArrived(event.xselection);
        return true;
    }
    // This DestroyNotify arrives because enter selected StructureNotifyMask on the source window.
    if (event.type == DestroyNotify && source && event.xdestroywindow.window == source) {
        // The source went away in the middle of its drag.
        leave();
        return true;
    }
    return false;
}

// where is not cleared here; keys is set again by the next enter.
void CX11DropSite::reset() {
    source = 0;
    version = 0;
    offered = 0;
    files = false;
    entered = false;
    effect = kDropEffectNone;
    fetching = false;
}

int CX11DropSite::keysNow() const {
    CPosition screen;
    unsigned mask = 0;
    return queryPointer(display, screen, mask) ? modifierBits(mask) : 0;
}

// Word 1 carries the source's version in its top byte and, in bit 0, whether it offers more than
// three types.
void CX11DropSite::enter(const XClientMessageEvent& message) {
    if (entered) {
        leave(); // a new drag replaces one that never ended
    }
    // For example 0x05000001 gives version 5, with the types to be read from the source's
    // XdndTypeList.
    const long sourceVersion = (message.data.l[1] >> 24) & 0xff;
    // A too-old source is ignored: entered stays false, so its later position and drop messages
    // are dropped too.
    if (sourceVersion < kOldestVersion) {
        return;
    }
    source = Window(message.data.l[0]);
    version = std::min(sourceVersion, kXdndVersion);
    // The offered types: up to three in the message, else the source's list.
    std::vector<Atom> types;
    if (message.data.l[1] & 1) {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        // Reads up to 1024 atoms; a wrong type or format leaves the list empty, so no usable type
        // is found.
        if (XGetWindowProperty(display, source, xdndTypeList, 0, 1024, False, XA_ATOM, &type,
                               &format, &count, &after, &data) == Success &&
            data) {
            if (type == XA_ATOM && format == 32) {
                const auto* atoms = reinterpret_cast<const unsigned long*>(data);
                types.assign(atoms, atoms + count);
            }
            XFree(data);
        }
    } else {
        for (int i = 2; i <= 4; ++i) {
            if (message.data.l[i]) {
                types.push_back(Atom(message.data.l[i]));
            }
        }
    }
    const auto offers = [&types](Atom wanted) {
        return std::find(types.begin(), types.end(), wanted) != types.end();
    };
    offered = 0;
    // A uri-list wins over any text type; among text types the first entry of textTypes that is
    // offered is taken.
    if (offers(uriList)) {
        offered = uriList;
        files = true;
    } else {
        for (Atom text : textTypes) {
            if (offers(text)) {
                offered = text;
                break;
            }
        }
    }
    // Told when the source's window goes, so that a vanished drag does not linger.
    XSelectInput(display, source, StructureNotifyMask);
    entered = true;
    keys = keysNow();
    // This object only tells the target which kinds exist; the content comes later in the object
    // built by dataArrived.
    CX11DragData data(files, offered && !files);
    // The effect stored here is what drop checks when no position message follows.
    effect = dropTarget->dragEnter(data, keys, where);
}

void CX11DropSite::position(const XClientMessageEvent& message) {
    if (!entered || Window(message.data.l[0]) != source) {
        return;
    }
    where = {int32_t((message.data.l[2] >> 16) & 0xffff), int32_t(message.data.l[2] & 0xffff)};
    keys = keysNow();
    effect = dropTarget->dragOver(keys, where);
    // Each position message gets an XdndStatus reply carrying the target's current effect.
    sendStatus(effect);
}

void CX11DropSite::leave() {
    if (entered) {
        dropTarget->dragLeave();
    }
    reset();
}

void CX11DropSite::drop(const XClientMessageEvent& message, uint32_t now) {
    // A second drop while the data is still being fetched is ignored, as is one from a window that
    // is not the current source.
    if (!entered || Window(message.data.l[0]) != source || fetching) {
        return;
    }
    // Nothing acceptable: the source is told at once and no data is requested.
    if (effect == kDropEffectNone || !offered) {
        sendFinished(false);
        leave();
        return;
    }
    const Time time = Time(message.data.l[2]);
    // Clears data left in the property so that only the reply to this request is read.
    XDeleteProperty(display, id, dropProperty);
    // The selection owner answers with SelectionNotify, handled by dataArrived; the drop's
    // timestamp is passed as the conversion time.
    XConvertSelection(display, xdndSelection, offered, dropProperty, id, time);
    fetching = true;
    fetchStarted = now;
}

void CX11DropSite::dataArrived(const XSelectionEvent& event) {
    // A SelectionNotify with no fetch pending is consumed without effect.
    if (!fetching) {
        return;
    }
    CX11DragData data(files, !files);
    if (event.property != None) {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* bytes = nullptr;
        // Reads at most kMaxDataLongs 32-bit units (4 MiB) and deletes the property as it reads
        // it.
        if (XGetWindowProperty(display, id, event.property, 0, kMaxDataLongs, True, AnyPropertyType,
                               &type, &format, &count, &after, &bytes) == Success &&
            bytes) {
            // Data sent in pieces (INCR), cut short or not made of bytes is refused.
            if (format == 8 && after == 0 && type == offered) {
                const char* text = reinterpret_cast<const char*>(bytes);
                if (files) {
                    data.paths = filePathsFromUriList(text, count);
                } else {
                    data.bytes.assign(text, text + count);
                }
                data.arrived = true;
            }
            XFree(bytes);
        }
    }
    bool accepted = false;
    if (data.arrived) {
        // Accepted when the target reports any effect other than none.
        accepted = dropTarget->drop(data, keys, where) != kDropEffectNone;
    }
    sendFinished(accepted);
    // When the target's drop ran and accepted, the drag ended there; otherwise the target is told
    // the drag left.
    if (!data.arrived || !accepted) {
        dropTarget->dragLeave();
    }
    reset();
}

void CX11DropSite::checkTimeout(uint32_t now) {
    // The unsigned subtraction stays correct when the tick counter wraps between the drop and now.
    if (fetching && now - fetchStarted > kFetchTimeoutMilliseconds) {
        sendFinished(false);
        leave();
    }
}

// Nothing is sent once the window has gone or while no source is known.
void CX11DropSite::sendToSource(Atom type, long flags, long second, long fourth) {
    if (!open || !source) {
        return;
    }
    // Zero-initialised, so word 3 is 0.
    XClientMessageEvent message{};
    message.type = ClientMessage;
    message.display = display;
    message.window = source;
    message.message_type = type;
    message.format = 32;
    message.data.l[0] = long(id);
    message.data.l[1] = flags;
    message.data.l[2] = second;
    message.data.l[4] = fourth;
    XSendEvent(display, source, False, NoEventMask, reinterpret_cast<XEvent*>(&message));
    XFlush(display);
}

// A copy answer sends flags 3 with XdndActionCopy; a refusal sends flags 2 with None.
void CX11DropSite::sendStatus(int32_t answer) {
    Atom action = None;
    if (answer == kDropEffectCopy) {
        action = actionCopy;
    } else if (answer == kDropEffectMove) {
        // Sources before version 5 take the last status as the action performed: they are
        // told copy, so that none of them deletes what was dropped here.
        action = version >= 5 ? actionMove : actionCopy;
    }
    // Accepted or not; bit 1 asks for a position message on every move.
    sendToSource(xdndStatus, (answer != kDropEffectNone ? 1 : 0) | 2, 0, long(action));
}

// Bit 0 of the flags tells the source whether the drop succeeded; word 2 is the action performed,
// None on failure.
void CX11DropSite::sendFinished(bool accepted) {
    // The data was only read: the source keeps it (copy, never move).
    sendToSource(xdndFinished, accepted ? 1 : 0, long(accepted ? actionCopy : None), 0);
}
