#include "toolkit/choice_menu.h"
#include "toolkit/platform/platform.h"
#include "toolkit/platform/x11_platform.h"
#include "toolkit_fixture.h"
#include "xvfb_server.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

void pause(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// A popup window as another client sees it on the screen.
struct CSeenPopup {
    Window id = 0;
    CRectangle screen; // right/bottom exclusive
};

// What a user does and sees, through a connection of its own: pointer and keys by XTest, and
// the popup windows read back from the screen.
class CUser {
public:
    explicit CUser(const std::string& displayName) : display(XOpenDisplay(displayName.c_str())) {}
    ~CUser() { close(); }
    void close() {
        if (display) {
            XCloseDisplay(display);
            display = nullptr;
        }
    }

    void move(const CPosition& p) {
        XTestFakeMotionEvent(display, 0, p.x, p.y, CurrentTime);
        settle();
    }
    void press(unsigned button) {
        XTestFakeButtonEvent(display, button, True, CurrentTime);
        settle();
    }
    void release(unsigned button) {
        XTestFakeButtonEvent(display, button, False, CurrentTime);
        settle();
    }
    void click(const CPosition& p, unsigned button = 1) {
        move(p);
        press(button);
        release(button);
    }
    // A right click (press and release where it opened); true once the menu shows.
    bool rightClickOpens(const CPosition& p) {
        move(p);
        press(3);
        release(3);
        return waitForMenu();
    }
    // True once one menu shows and has taken the pointer and the keyboard.
    bool waitForMenu() { return waitForPopups(1) && waitForKeyboardGrab(display); }
    void key(KeySym sym) {
        const KeyCode code = XKeysymToKeycode(display, sym);
        XTestFakeKeyEvent(display, code, True, CurrentTime);
        XTestFakeKeyEvent(display, code, False, CurrentTime);
        settle();
    }

    // Mapped override-redirect windows, bottom to top.
    std::vector<CSeenPopup> popups() {
        std::vector<CSeenPopup> seen;
        for (const auto& [id, a] : mappedPopupWindows(display)) {
            seen.push_back({id, CRectangle(a.x, a.y, a.x + a.width, a.y + a.height)});
        }
        return seen;
    }
    // Waits until exactly count popups show (twenty seconds at most by default: the menu's
    // first opening loads its font, slow on a busy machine).
    bool waitForPopups(size_t count, int milliseconds = 20000) {
        for (int i = 0; i < milliseconds / 10; ++i) {
            if (popups().size() == count) {
                return true;
            }
            pause(10);
        }
        return false;
    }

    // The items of a popup read back from its pixels, top to bottom (first column): "text",
    // "grey" (greyed text), "lit" (the highlighted item) or "line" (a separator), with
    // "checked " in front when a check mark shows beside it.
    std::vector<std::string> items(const CSeenPopup& popup) {
        std::vector<std::string> found;
        const int w = popup.screen.width(), h = popup.screen.height();
        XImage* image =
            XGetImage(display, popup.id, 0, 0, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
        if (!image) {
            return found;
        }
        std::string band;
        int darkest = 255;
        bool marked = false;
        auto endBand = [&]() {
            if (band == "ink") {
                band = darkest < 100 ? "text" : "grey";
            }
            if (!band.empty()) {
                found.push_back(marked && band != "line" ? "checked " + band : band);
            }
            band.clear();
            darkest = 255;
            marked = false;
        };
        auto dark = [&](int x, int y) {
            const unsigned long p = XGetPixel(image, x, y);
            return ((p >> 16) & 0xff) < 100 && ((p >> 8) & 0xff) < 100 && (p & 0xff) < 100;
        };
        const int left = 22, right = std::min(w - 22, 140);
        for (int y = 2; y < h - 2; ++y) {
            int ink = 0, blue = 0, rowDarkest = 255;
            for (int x = left; x < right; ++x) {
                const unsigned long p = XGetPixel(image, x, y);
                const int r = int((p >> 16) & 0xff), g = int((p >> 8) & 0xff), b = int(p & 0xff);
                if (b > 150 && r < 100) {
                    ++blue;
                } else if (std::max(r, std::max(g, b)) < 200) {
                    ++ink;
                    rowDarkest = std::min(rowDarkest, std::max(r, std::max(g, b)));
                }
            }
            std::string kind;
            if (blue > (right - left) / 4) {
                kind = "lit";
            } else if (ink > (right - left) * 8 / 10) {
                kind = "line";
            } else if (ink > 0) {
                kind = "ink";
            }
            if (kind != band) {
                endBand();
                band = kind;
            }
            darkest = std::min(darkest, rowDarkest);
            for (int x = 4; x < 20 && !band.empty(); ++x) {
                marked = marked || dark(x, y);
            }
        }
        endBand();
        XDestroyImage(image);
        return found;
    }
    // The items once the popup shows the expected ones (the menu draws through a connection
    // of its own, after it maps the window), or as it shows them after six seconds.
    std::vector<std::string> itemsWhen(const CSeenPopup& popup,
                                       const std::vector<std::string>& expected) {
        std::vector<std::string> found = items(popup);
        for (int i = 0; i < 600 && found != expected; ++i) {
            pause(10);
            found = items(popup);
        }
        return found;
    }

    Display* display;

private:
    void settle() {
        XSync(display, False);
        pause(40);
    }
};

// A host window at a screen position holding a frame window with one choice menu over its
// top-left 140 x 125 pixels, opened at the click, as the instrument's editor has it.
class X11Menu : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.start()) << "Xvfb could not be started";
        display = XOpenDisplay(server.displayName().c_str());
        ASSERT_NE(display, nullptr);
        int eventBase = 0, errorBase = 0, major = 0, minor = 0;
        ASSERT_TRUE(XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor));
    }
    void open(const CPosition& at, int width = 320, int height = 200) {
        hostOrigin = at;
        parent = XCreateSimpleWindow(display, DefaultRootWindow(display), at.x, at.y,
                                     unsigned(width), unsigned(height), 0, 0, 0x808080);
        XMapWindow(display, parent);
        XSync(display, False);
        frame = new CFrameWindow(CRectangle{0, 0, width, height},
                                 reinterpret_cast<void*>(uintptr_t(parent)), &editor);
        ASSERT_NE(frame->getWindow(), nullptr);
        menu = new CChoiceMenu(CRectangle{0, 0, 140, 125}, &editor, 39, nullptr, nullptr,
                               kDisplayNoDraw | kMenuAtClick);
        frame->addView(menu);
        for (int i = 0; i < 300 && frame->isFirstDrawPending(); ++i) {
            frame->doIdle();
            pause(10);
        }
    }
    void TearDown() override {
        delete frame;
        if (display) {
            if (parent) {
                XDestroyWindow(display, parent);
            }
            XCloseDisplay(display);
        }
    }
    // Lets the user act on a thread of their own while this thread runs the editor's idle (the
    // menu tracks modally inside it), until the user is done; a minute at most.
    void act(const std::function<void(CUser&)>& script) {
        std::atomic<bool> finished{false};
        std::thread user([&] {
            CUser person(server.displayName());
            script(person);
            finished = true;
        });
        for (int i = 0; i < 6000 && !finished; ++i) {
            frame->doIdle();
            pause(10);
        }
        user.join();
        frame->doIdle();
    }
    // A screen position of the host window's coordinates.
    CPosition screen(int x, int y) const { return {hostOrigin.x + x, hostOrigin.y + y}; }
    static CPosition middleOfBand(const CSeenPopup& popup, int band, int bands) {
        const int h = popup.screen.height() - 4;
        return {popup.screen.left + 40, popup.screen.top + 2 + h * (2 * band + 1) / (2 * bands)};
    }

    CXvfbServer server;
    Display* display = nullptr;
    Window parent = 0;
    CPosition hostOrigin;
    CRecordingEditor editor;
    CFrameWindow* frame = nullptr;
    CChoiceMenu* menu = nullptr;
};

TEST_F(X11Menu, OpensAtThePointerShowsTheEntriesAndPicksWithAClick) {
    open({40, 30});
    menu->addEntry("About Talvir");
    menu->addEntry("Load Tuning Map [standard]");
    const std::vector<std::string> twoItems{"text", "text"}, secondLit{"text", "lit"};
    std::vector<std::string> shown, lit;
    CSeenPopup popup;
    act([&](CUser& user) {
        user.move(screen(50, 40));
        user.press(3);
        if (!user.waitForMenu()) {
            return;
        }
        user.release(3); // released where it opened: the menu stays
        popup = user.popups()[0];
        shown = user.itemsWhen(popup, twoItems);
        user.move(middleOfBand(popup, 1, 2));
        lit = user.itemsWhen(popup, secondLit);
        user.click(middleOfBand(popup, 1, 2));
        user.waitForPopups(0);
    });
    EXPECT_EQ(popup.screen.topLeft(), screen(50, 40));
    EXPECT_EQ(shown, twoItems);
    EXPECT_EQ(lit, secondLit);
    EXPECT_EQ(editor.values, (std::vector<float>{1.0f}));
}

TEST_F(X11Menu, DraggingOntoAnItemAndReleasingPicksIt) {
    open({40, 30});
    menu->addEntry("About Talvir");
    menu->addEntry("Load Tuning Map [standard]");
    act([&](CUser& user) {
        user.move(screen(60, 50));
        user.press(3);
        if (!user.waitForMenu()) {
            return;
        }
        user.move(middleOfBand(user.popups()[0], 0, 2));
        user.release(3);
        user.waitForPopups(0);
    });
    EXPECT_EQ(editor.values, (std::vector<float>{0.0f}));
}

TEST_F(X11Menu, KeysMoveThroughTheItemsEnterPicksEscapeCancels) {
    open({40, 30});
    menu->addEntry("About Talvir");
    menu->addEntry("Load Tuning Map [standard]");
    const struct {
        std::vector<KeySym> keys;
        std::vector<float> values;
    } cases[] = {
        {{XK_Down, XK_Down, XK_Return}, {1.0f}},
        {{XK_Down, XK_Down, XK_Down, XK_Return}, {0.0f}}, // wraps round
        {{XK_Up, XK_KP_Enter}, {1.0f}},
        {{XK_Down, XK_Escape}, {}},
        {{XK_Return, XK_Escape}, {}}, // nothing highlighted: Enter picks nothing
    };
    for (const auto& c : cases) {
        editor.values.clear();
        bool closed = false;
        act([&](CUser& user) {
            if (!user.rightClickOpens(screen(50, 40))) {
                return;
            }
            for (KeySym key : c.keys) {
                user.key(key);
            }
            closed = user.waitForPopups(0);
        });
        EXPECT_TRUE(closed);
        EXPECT_EQ(editor.values, c.values) << c.keys.size() << " keys";
    }
}

TEST_F(X11Menu, AClickOutsideCancelsAndALeftClickDoesNotOpen) {
    open({40, 30});
    menu->addEntry("About Talvir");
    bool closed = false, openedByLeft = true;
    act([&](CUser& user) {
        user.click(screen(50, 40), 1);
        openedByLeft = user.waitForPopups(1, 300);
        if (!user.rightClickOpens(screen(50, 40))) {
            return;
        }
        user.click(screen(300, 180), 1);
        closed = user.waitForPopups(0);
    });
    EXPECT_FALSE(openedByLeft);
    EXPECT_TRUE(closed);
    EXPECT_TRUE(editor.values.empty());
}

TEST_F(X11Menu, NearTheScreensCornerTheMenuFlipsToStayOnScreen) {
    // The screen is 640 x 480; the host window ends at its bottom-right corner.
    open({640 - 150, 480 - 130}, 150, 130);
    menu->addEntry("About Talvir");
    menu->addEntry("Load Tuning Map [standard]");
    CSeenPopup popup;
    act([&](CUser& user) {
        if (!user.rightClickOpens(screen(120, 110))) {
            return;
        }
        popup = user.popups()[0];
        user.key(XK_Escape);
        user.waitForPopups(0);
    });
    const CPosition pointer = screen(120, 110);
    EXPECT_EQ(popup.screen.right, pointer.x) << "flipped to the left of the pointer";
    EXPECT_EQ(popup.screen.bottom, pointer.y) << "flipped above the pointer";
    EXPECT_GE(popup.screen.left, 0);
    EXPECT_GE(popup.screen.top, 0);
}

TEST_F(X11Menu, SeparatorsGreyedItemsCheckMarksAndSubMenusToTheSide) {
    open({40, 30});
    menu->setStyle(kDisplayNoDraw | kMenuAtClick | kMenuCheckCurrent);
    menu->addEntry("Plain");
    menu->addEntry("-");
    menu->addEntry("-GGreyed");
    CChoiceMenu* more = new CChoiceMenu(CRectangle{}, nullptr, 0, nullptr, nullptr, 0);
    more->addEntry("Inner A");
    more->addEntry("Inner B");
    menu->addSubMenu(more, "More");
    const std::vector<std::string> expected{"checked text", "line", "grey", "text"};
    std::vector<std::string> shown;
    std::vector<CSeenPopup> both;
    bool stillOpenAfterGreyClick = false;
    act([&](CUser& user) {
        if (!user.rightClickOpens(screen(20, 20))) {
            return;
        }
        const CSeenPopup top = user.popups()[0];
        shown = user.itemsWhen(top, expected);
        // Items: Plain, separator, Greyed, More; find the rows from the shown bands.
        const int h = top.screen.height();
        user.click({top.screen.left + 40, top.screen.top + h * 5 / 8});
        stillOpenAfterGreyClick = user.popups().size() == 1;
        user.move({top.screen.left + 40, top.screen.bottom - 10});
        if (!user.waitForPopups(2)) {
            return;
        }
        both = user.popups();
        user.click(middleOfBand(both[1], 1, 2));
        user.waitForPopups(0);
    });
    EXPECT_EQ(shown, expected);
    EXPECT_TRUE(stillOpenAfterGreyClick);
    ASSERT_EQ(both.size(), 2u);
    EXPECT_GE(both[1].screen.left, both[0].screen.right - 2) << "opens to the right";
    EXPECT_NEAR(both[1].screen.top, both[0].screen.bottom - 22, 8) << "level with its item";
    EXPECT_EQ(more->getCurrentEntry(), 1);
    EXPECT_EQ(menu->getCurrentEntry(), 0);
    EXPECT_EQ(editor.values, (std::vector<float>{1.0f}));
    more->release();
}

TEST_F(X11Menu, TheKeyboardEntersASubMenuAndSkipsGreyedItems) {
    open({40, 30});
    menu->addEntry("Plain");
    menu->addEntry("-GGreyed");
    CChoiceMenu* more = new CChoiceMenu(CRectangle{}, nullptr, 0, nullptr, nullptr, 0);
    more->addEntry("Inner A");
    more->addEntry("Inner B");
    menu->addSubMenu(more, "More");
    const std::vector<std::string> firstLit{"lit", "text"};
    std::vector<std::string> inner;
    act([&](CUser& user) {
        if (!user.rightClickOpens(screen(20, 20))) {
            return;
        }
        user.key(XK_Down);  // Plain
        user.key(XK_Down);  // More (Greyed is skipped)
        user.key(XK_Right); // opens More at Inner A
        if (!user.waitForPopups(2)) {
            return;
        }
        inner = user.itemsWhen(user.popups()[1], firstLit);
        user.key(XK_Down);
        user.key(XK_Return);
        user.waitForPopups(0);
    });
    EXPECT_EQ(inner, firstLit);
    EXPECT_EQ(more->getCurrentEntry(), 1);
    more->release();
}

TEST_F(X11Menu, ColumnsSitSideBySideAndTheirItemsCanBePicked) {
    open({40, 30});
    for (int i = 0; i < 24; ++i) {
        menu->addEntry(("Entry " + std::to_string(i)).c_str());
    }
    menu->setEntriesPerColumn(10);
    CSeenPopup popup;
    act([&](CUser& user) {
        if (!user.rightClickOpens(screen(10, 10))) {
            return;
        }
        popup = user.popups()[0];
        // The first item of the third column.
        user.click({popup.screen.right - 20, popup.screen.top + 10});
        user.waitForPopups(0);
    });
    EXPECT_GT(popup.screen.width(), 3 * 60);
    EXPECT_EQ(editor.values, (std::vector<float>{20.0f}));
}

TEST_F(X11Menu, ALostConnectionToTheServerEndsTheMenuWithoutAChoice) {
    open({40, 30});
    menu->addEntry("About Talvir");
    bool opened = false;
    act([&](CUser& user) {
        user.move(screen(50, 40));
        user.press(3);
        opened = user.waitForPopups(1);
        user.close();
        server.stop();
    });
    EXPECT_TRUE(opened);
    EXPECT_TRUE(editor.values.empty());
    frame->doIdle();
    EXPECT_FALSE(frame->isWindowOpen());
    delete frame;
    frame = nullptr;
    EXPECT_FALSE(CX11Platform::instance().isConnected());
    display = nullptr; // our own connection went with the server too; it is never used again
}

} // namespace
