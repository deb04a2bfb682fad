/*
 * Tests the frame window as an XDND drop target against a real X server. A drag source built here
 * runs on a connection of its own: it offers types and bytes, walks the window tree to the window
 * that announces XdndAware, sends enter, position, leave and drop as client messages, answers
 * selection requests and records the XdndStatus and XdndFinished replies. The fixture puts an
 * accepting catcher and a refusing catcher side by side in the frame window. Neither side runs by
 * itself, so waits pump the frame's idle and the source's queue in turn. The tests cover file
 * lists, text types, refused types, bad URI lists, sources that vanish or stay silent, and
 * unregistering when the frame window goes.
 */
#include "toolkit/drop_receiver.h"
#include "toolkit/platform/x11_platform.h"
#include "toolkit_fixture.h"
#include "xvfb_server.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// A drag source of our own on a connection of its own, speaking XDND version 5: it finds the
// window under the pointer that announces XdndAware, sends enter, position, leave or drop, and
// hands over its data when the target asks for it.
class CDragSource {
public:
    explicit CDragSource(const std::string& displayName)
        : display(XOpenDisplay(displayName.c_str())) {
        // An unmapped 1 x 1 window: it only names the source in messages and owns XdndSelection.
        window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
        // The order is load-bearing: send indexes this vector by message number (1 enter, 2
        // position, 4 leave, 5 drop), and other code reads index 0 as XdndAware, 3 as status, 6 as
        // finished, 7 as the selection, 8 and 9 as copy and move, and 10 as the type list.
        for (const char* name : {"XdndAware", "XdndEnter", "XdndPosition", "XdndStatus",
                                 "XdndLeave", "XdndDrop", "XdndFinished", "XdndSelection",
                                 "XdndActionCopy", "XdndActionMove", "XdndTypeList"}) {
            atoms.push_back(XInternAtom(display, name, False));
        }
        XSync(display, False);
    }
    ~CDragSource() { vanish(); }

    Atom atom(const char* name) { return XInternAtom(display, name, False); }

    // What is dragged: one type and its bytes, or several types (the list goes in XdndTypeList).
    void offer(const std::vector<std::string>& types, const std::string& bytes) {
        offered.clear();
        for (const std::string& type : types) {
            offered.push_back(atom(type.c_str()));
        }
        data = bytes;
        // Owning XdndSelection makes the target's conversion requests arrive here as
        // SelectionRequest events, which processEvents passes to answer.
        XSetSelectionOwner(display, atoms[7], window, CurrentTime);
        // Enter carries at most three types inline; with more, the full list goes in XdndTypeList
        // and enter sets bit 0 of its flags. The four-type offer in
        // TextTypesAreTakenInOrderOfPreference takes this path.
        if (offered.size() > 3) {
            XChangeProperty(display, window, atoms[10], XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(offered.data()), int(offered.size()));
        }
        XSync(display, False);
    }

    // The deepest window under the screen position that announces XdndAware.
    Window targetAt(const CPosition& p) {
        // Each XTranslateCoordinates call yields the child of current that contains the point. The
        // loop descends until there is no child and returns the deepest aware window seen, or 0 if
        // none was.
        Window found = 0, current = DefaultRootWindow(display);
        for (;;) {
            int x = 0, y = 0;
            Window child = 0;
            XTranslateCoordinates(display, DefaultRootWindow(display), current, p.x, p.y, &x, &y,
                                  &child);
            if (!child) {
                return found;
            }
            current = child;
            Atom type = 0;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char* value = nullptr;
            // Xlib returns format-32 data as an array of long, so the one atom-typed value is read
            // as unsigned long. The tests expect version 5 here.
            if (XGetWindowProperty(display, current, atoms[0], 0, 1, False, XA_ATOM, &type, &format,
                                   &count, &after, &value) == Success &&
                value) {
                if (count == 1) {
                    found = current;
                    awareVersion = long(*reinterpret_cast<unsigned long*>(value));
                }
                XFree(value);
            }
        }
    }

    void enter(Window to) {
        target = to;
        // The protocol version sits in the top byte of the flags word.
        long flags = 5L << 24;
        if (offered.size() > 3) {
            flags |= 1;
        }
        // With more than three types, only the first one is still sent inline; the other two slots
        // stay 0.
        send(1, {long(window), flags, offered.size() > 0 ? long(offered[0]) : 0,
                 offered.size() > 1 && offered.size() <= 3 ? long(offered[1]) : 0,
                 offered.size() > 2 && offered.size() <= 3 ? long(offered[2]) : 0});
    }
    void position(const CPosition& p, bool copy = false) {
        // The root position is packed with x in the high 16 bits and y in the low 16. For example,
        // (70, 80) becomes 70 * 65536 + 80 = 4587600. The requested action is move unless copy is
        // asked for.
        send(2, {long(window), 0, (long(p.x) << 16) | long(p.y), long(CurrentTime),
                 long(atoms[copy ? 8 : 9])});
    }
    void leave() { send(4, {long(window), 0, 0, 0, 0}); }
    void drop() { send(5, {long(window), 0, long(CurrentTime), 0, 0}); }

    // Answers requests for the data and collects the target's replies.
    void processEvents() {
        // After vanish the display is null, so this does nothing.
        while (display && XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            // For status, bit 0 of l[1] means accepted and the action is in l[4]. For finished,
            // the action is in l[2].
            if (event.type == ClientMessage && event.xclient.message_type == atoms[3]) {
                statuses.push_back(
                    {(event.xclient.data.l[1] & 1) != 0, Atom(event.xclient.data.l[4])});
            } else if (event.type == ClientMessage && event.xclient.message_type == atoms[6]) {
                finished.push_back(
                    {(event.xclient.data.l[1] & 1) != 0, Atom(event.xclient.data.l[2])});
            } else if (event.type == SelectionRequest) {
                answer(event.xselectionrequest);
            }
        }
    }

    // The source's window and connection go away at once.
    void vanish() {
        // Closing the connection makes the server destroy the source window, which also drops its
        // selection ownership, with no leave message sent.
        if (display) {
            XCloseDisplay(display);
            display = nullptr;
        }
    }

    struct CReply {
        bool accepted;
        Atom action;
    };
    Display* display;
    Window window = 0;
    Window target = 0;
    long awareVersion = 0;
    bool answerRequests = true;
    int requests = 0;
    Atom lastRequested = 0;
    std::vector<CReply> statuses;
    std::vector<CReply> finished;

private:
    // An empty event mask sends the message to the client that created the target window, which is
    // the frame's platform connection.
    void send(int which, std::initializer_list<long> values) {
        XClientMessageEvent message{};
        message.type = ClientMessage;
        message.display = display;
        message.window = target;
        message.message_type = atoms[size_t(which)];
        message.format = 32;
        int i = 0;
        for (long v : values) {
            message.data.l[i++] = v;
        }
        XSendEvent(display, target, False, NoEventMask, reinterpret_cast<XEvent*>(&message));
        XSync(display, False);
    }

    // The request is counted and recorded even when answers are off, so a test can wait for a
    // request that will never be answered.
    void answer(const XSelectionRequestEvent& request) {
        ++requests;
        lastRequested = request.target;
        if (!answerRequests) {
            return;
        }
        XSelectionEvent notify{};
        notify.type = SelectionNotify;
        notify.display = display;
        notify.requestor = request.requestor;
        notify.selection = request.selection;
        notify.target = request.target;
        notify.time = request.time;
        // A notify with property None tells the requestor the conversion failed. It is sent
        // whenever the requested type was not offered.
        notify.property = None;
        if (std::find(offered.begin(), offered.end(), request.target) != offered.end()) {
            // The bytes are written in 8-bit format under the requested type, so the data is the
            // same for every offered type.
            XChangeProperty(display, request.requestor, request.property, request.target, 8,
                            PropModeReplace, reinterpret_cast<const unsigned char*>(data.data()),
                            int(data.size()));
            notify.property = request.property;
        }
        XSendEvent(display, request.requestor, False, NoEventMask,
                   reinterpret_cast<XEvent*>(&notify));
        XSync(display, False);
    }

    std::vector<Atom> atoms;
    std::vector<Atom> offered;
    std::string data;
};

// A host window at (40, 30) with a frame window: a label that takes drops on its left half, a
// dial that refuses them on its right half.
class X11Drop : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.start()) << "Xvfb could not be started";
        display = XOpenDisplay(server.displayName().c_str());
        ASSERT_NE(display, nullptr);
        // At (40, 30) on the screen, the screen position (70, 80) is frame position (30, 50), on
        // the label, and (240, 90) is (200, 60), on the dial.
        parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 40, 30, 300, 200, 0, 0,
                                     0x808080);
        XMapWindow(display, parent);
        XSync(display, False);
        frame = new CFrameWindow(CRectangle{0, 0, 300, 200},
                                 reinterpret_cast<void*>(uintptr_t(parent)), &editor);
        // The frame window must announce itself at creation, before any view is added.
        ASSERT_TRUE(frame->isDropTargetRegistered());
        label = new CDropCatcher(CRectangle{0, 0, 149, 200}, true);
        dial = new CDropCatcher(CRectangle{150, 0, 300, 200}, false);
        frame->addView(label);
        frame->addView(dial);
        source = std::make_unique<CDragSource>(server.displayName());
        // mkdtemp replaces the X's in place; TearDown removes the directory and everything in it.
        char folder[] = "/tmp/talvir-drop-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        directory = folder;
    }
    void TearDown() override {
        // The source's connection closes before the frame window and the host window are
        // destroyed.
        source.reset();
        delete frame;
        if (display) {
            XDestroyWindow(display, parent);
            XCloseDisplay(display);
        }
        if (!directory.empty()) {
            std::system(("rm -rf '" + directory + "'").c_str());
        }
    }
    // Runs both sides until the condition holds; ten seconds at most (a busy machine).
    bool until(const std::function<bool()>& done) {
        // 2000 passes of 5 ms gives ten seconds, plus the time each pass takes. Both sides are
        // pumped because the target needs doIdle to read the messages, and the source needs
        // processEvents to hand over the data.
        for (int i = 0; i < 2000 && !done(); ++i) {
            frame->doIdle();
            source->processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return done();
    }
    // Runs the frame window's idle for a while.
    void idle(int passes) {
        for (int i = 0; i < passes; ++i) {
            frame->doIdle();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    // Moves the real pointer (drops land at the pointer) and drags there.
    void enterAt(const CPosition& screen, bool copy = false) {
        // The real pointer is moved too, because the drop position is taken from the pointer.
        XTestFakeMotionEvent(display, 0, screen.x, screen.y, CurrentTime);
        XSync(display, False);
        const Window to = source->targetAt(screen);
        // The window found must be the frame's own child window, not the host window, which does
        // not announce XdndAware.
        ASSERT_EQ(to, Window(frame->getWindow()->nativeHandle()));
        source->enter(to);
        // The count is taken after enter, so the wait ends on the status that answers this
        // position.
        const size_t before = source->statuses.size();
        source->position(screen, copy);
        ASSERT_TRUE(until([&] { return source->statuses.size() > before; }));
    }
    // Drops and waits for XdndFinished.
    bool dropAndFinish() {
        const size_t before = source->finished.size();
        source->drop();
        return until([&] { return source->finished.size() > before; });
    }
    std::string file(const std::string& name) {
        const std::string path = directory + "/" + name;
        // The content does not matter; if the file can't be opened, the path is returned anyway.
        FILE* f = std::fopen(path.c_str(), "w");
        if (f) {
            std::fputs("! test\n", f);
            std::fclose(f);
        }
        return path;
    }

    CXvfbServer server;
    Display* display = nullptr;
    Window parent = 0;
    CRecordingEditor editor;
    CFrameWindow* frame = nullptr;
    CDropCatcher* label = nullptr;
    CDropCatcher* dial = nullptr;
    std::unique_ptr<CDragSource> source;
    std::string directory;
};

TEST_F(X11Drop, ThreeFilesLandOnTheLabelWithEscapesDecodedAndLinksResolved) {
    const std::string plain = file("one.tun");
    const std::string spaced = file("my tuning.tun");
    const std::string target = file("target.tun");
    const std::string link = directory + "/link.tun";
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    // Three URI forms: a plain file URI, a localhost URI with an escaped space, and a symbolic
    // link. The expected paths are decoded and resolved through realpath.
    source->offer({"text/uri-list", "text/plain"}, "file://" + plain + "\r\nfile://localhost" +
                                                       directory + "/my%20tuning.tun\r\nfile://" +
                                                       link + "\r\n");
    enterAt({40 + 30, 30 + 50});
    EXPECT_EQ(source->awareVersion, 5);
    ASSERT_FALSE(source->statuses.empty());
    EXPECT_TRUE(source->statuses.back().accepted);
    // The position asked for move and the reply grants it.
    EXPECT_EQ(source->statuses.back().action, source->atom("XdndActionMove"));
    ASSERT_TRUE(dropAndFinish());
    EXPECT_TRUE(source->finished.back().accepted);
    // After the drop, the target reports copy instead.
    EXPECT_EQ(source->finished.back().action, source->atom("XdndActionCopy"))
        << "the files were only read: the source must not delete them";
    EXPECT_EQ(label->lastType, kDropFiles);
    EXPECT_EQ(label->lastCount, 3);
    char* real = realpath(target.c_str(), nullptr);
    ASSERT_NE(real, nullptr);
    EXPECT_EQ(label->received, (std::vector<std::string>{plain, spaced, real}));
    std::free(real);
    // Screen (70, 80) minus the host origin (40, 30) gives (30, 50).
    EXPECT_EQ(label->lastPosition, CPosition(30, 50));
    EXPECT_EQ(dial->drops, 0);
    EXPECT_EQ(source->lastRequested, source->atom("text/uri-list")) << "files before text";
}

TEST_F(X11Drop, TextOnTheDialIsRefusedByTheViewAndControlMeansCopy) {
    source->offer({"UTF8_STRING"}, "Talvir \xC3\xA9");
    // The first position asks for copy and the next one asks for move; copy is still the answer
    // because Control is down.
    enterAt({40 + 200, 30 + 60}, true);
    // Control held while dragging.
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, XK_Control_L), True, CurrentTime);
    XSync(display, False);
    const size_t before = source->statuses.size();
    source->position({40 + 201, 30 + 60});
    ASSERT_TRUE(until([&] { return source->statuses.size() > before; }));
    EXPECT_EQ(source->statuses.back().action, source->atom("XdndActionCopy"));
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, XK_Control_L), False, CurrentTime);
    XSync(display, False);
    ASSERT_TRUE(dropAndFinish());
    EXPECT_EQ(dial->drops, 1);
    EXPECT_EQ(dial->lastType, kDropText);
    // Nine bytes of text plus the terminator make 10.
    EXPECT_EQ(dial->lastCount, 10) << "the text's bytes and its terminator";
    EXPECT_EQ(dial->received, (std::vector<std::string>{"Talvir \xC3\xA9"}));
    EXPECT_EQ(label->drops, 0);
}

TEST_F(X11Drop, TextTypesAreTakenInOrderOfPreference) {
    // Four types, so the list travels in XdndTypeList.
    source->offer({"text/plain", "text/plain;charset=utf-8", "UTF8_STRING", "image/png"},
                  "same bytes for every type");
    enterAt({40 + 30, 30 + 50});
    ASSERT_TRUE(dropAndFinish());
    EXPECT_EQ(label->received, (std::vector<std::string>{"same bytes for every type"}));
    // text/plain is offered first, but the target requests charset=utf-8, so its own ranking wins
    // over the order of the offer.
    EXPECT_EQ(source->lastRequested, source->atom("text/plain;charset=utf-8"));
}

TEST_F(X11Drop, AnImageGetsNoActionAndItsDropDoesNothing) {
    source->offer({"image/png"}, "\x89PNG");
    enterAt({40 + 30, 30 + 50});
    EXPECT_FALSE(source->statuses.back().accepted);
    EXPECT_EQ(source->statuses.back().action, Atom(None));
    ASSERT_TRUE(dropAndFinish());
    EXPECT_FALSE(source->finished.back().accepted);
    // The target never asks for an unwanted type.
    EXPECT_EQ(source->requests, 0);
    EXPECT_EQ(label->drops, 0);
}

TEST_F(X11Drop, BadUriListsLeaveOutWhatIsNotALocalFileOfAtMost1023Characters) {
    const std::string good = file("good.tun");
    const std::string tooLong = "/" + std::string(1100, 'x');
    // Seven lines, and only the last one is kept: an http scheme, a remote host, a 1101-character
    // path (over 1023), a bad escape, a non-URI and an empty line are all dropped.
    source->offer({"text/uri-list"},
                  "http://example.com/a.tun\nfile://elsewhere.example/b.tun\nfile://" + tooLong +
                      "\nfile:///bad%zz\ngarbage\n\nfile://" + good + "\n");
    enterAt({40 + 30, 30 + 50});
    ASSERT_TRUE(dropAndFinish());
    EXPECT_EQ(label->received, (std::vector<std::string>{good}));

    // Nothing usable at all: no view hears of it, and the source is told so.
    source->offer({"text/uri-list"}, "http://example.com/a.tun\n%%%\n");
    enterAt({40 + 30, 30 + 50});
    ASSERT_TRUE(dropAndFinish());
    EXPECT_FALSE(source->finished.back().accepted);
    // Still 1 from the first drop, so the view heard nothing.
    EXPECT_EQ(label->drops, 1);
}

TEST_F(X11Drop, ASourceThatVanishesMidDragLeavesNothingBehind) {
    source->offer({"text/plain"}, "lost");
    enterAt({40 + 30, 30 + 50});
    // Vanishes without sending leave; the frame's idle must notice on its own.
    source->vanish();
    idle(20);
    EXPECT_EQ(label->drops, 0);

    // A source that stops answering after the drop: the drop is given up, nothing hangs.
    source = std::make_unique<CDragSource>(server.displayName());
    source->offer({"text/plain"}, "never sent");
    source->answerRequests = false;
    enterAt({40 + 30, 30 + 50});
    source->drop();
    // Vanish only once the target has asked for the data and is waiting.
    ASSERT_TRUE(until([&] { return source->requests > 0; }));
    source->vanish();
    idle(40);
    EXPECT_EQ(label->drops, 0);

    // The next drag works as usual.
    source = std::make_unique<CDragSource>(server.displayName());
    source->offer({"text/plain"}, "after");
    enterAt({40 + 30, 30 + 50});
    ASSERT_TRUE(dropAndFinish());
    EXPECT_EQ(label->received, (std::vector<std::string>{"after"}));
}

TEST_F(X11Drop, ADropWhoseDataNeverComesIsGivenUpAfterAFewSeconds) {
    source->offer({"text/plain"}, "held back");
    source->answerRequests = false; // the source stays but never answers
    enterAt({40 + 30, 30 + 50});
    source->drop();
    // 1000 passes of 10 ms, ten seconds at most. The source stays connected, so the target's
    // timeout must end the drop with one unaccepted finished message.
    for (int i = 0; i < 1000 && source->finished.empty(); ++i) {
        frame->doIdle();
        source->processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(source->finished.size(), 1u);
    EXPECT_FALSE(source->finished[0].accepted);
    EXPECT_EQ(label->drops, 0);
}

TEST_F(X11Drop, TheWindowStopsAnnouncingItselfWhenTheFrameWindowGoes) {
    const Window child = Window(frame->getWindow()->nativeHandle());
    EXPECT_EQ(source->targetAt({40 + 30, 30 + 50}), child);
    delete frame;
    frame = nullptr;
    // With the frame window gone, no aware window is left under the point, so the search returns
    // 0.
    EXPECT_EQ(source->targetAt({40 + 30, 30 + 50}), Window(0));
    // A new frame window takes its place, for TearDown to delete.
    frame = new CFrameWindow(CRectangle{0, 0, 300, 200}, reinterpret_cast<void*>(uintptr_t(parent)),
                             &editor);
}

} // namespace
