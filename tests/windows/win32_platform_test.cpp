#include "tests/toolkit/toolkit_fixture.h"
#include "toolkit/choice_menu.h"
#include "toolkit/dial.h"
#include "toolkit/panel.h"
#include "toolkit/picture.h"
#include "toolkit/value_display.h"

#include "tests/windows/win32_input.h"

#include <windows.h>

#include <shlobj.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// The toolkit on real Win32 windows (under Wine on a virtual display): paint, a dial dragged
// with synthetic input, the popup menu of a right click, windows that cannot be made, and the
// platform's shortcuts and message box.
namespace {

// The host's window: a plain top-level window without a frame, so that its client area starts
// at its screen position.
class CHostWindow {
public:
    CHostWindow(int x, int y, int width, int height) {
        WNDCLASSA description{};
        description.lpfnWndProc = DefWindowProcA;
        description.hInstance = GetModuleHandleA(nullptr);
        description.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
        description.lpszClassName = "TalvirTestHost";
        RegisterClassA(&description);
        handle =
            CreateWindowExA(0, "TalvirTestHost", "Talvir test host", WS_POPUP | WS_VISIBLE, x, y,
                            width, height, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        pumpMessages();
    }
    ~CHostWindow() {
        if (handle) {
            DestroyWindow(handle);
        }
        pumpMessages();
    }
    HWND handle = nullptr;
};

// Moves the real pointer while a dial tracks it: the drag loop calls throttledIdle on every
// pass, which plays the next step of the script.
class CInputEditor : public CRecordingEditor {
public:
    void throttledIdle() override {
        CRecordingEditor::throttledIdle();
        if (idleCalls == 2) {
            SetCursorPos(target.x, target.y);
        } else if (idleCalls == 4 || idleCalls % 500 == 0) { // released again if it got lost
            sendMouse(MOUSEEVENTF_LEFTUP);
        }
        Sleep(2);
    }
    CPosition target;
};

uint32_t pixelAt(HWND window, int x, int y) {
    HDC dc = GetDC(window);
    const COLORREF colour = GetPixel(dc, x, y);
    ReleaseDC(window, dc);
    return uint32_t(colour);
}

TEST(Win32Frame, DrawsAPanelWithADialAndTakesARealClick) {
    CHostWindow host(40, 30, 320, 200);
    ASSERT_NE(host.handle, nullptr);
    CInputEditor editor;
    CFrameWindow* frame = new CFrameWindow(CRectangle{0, 0, 320, 200}, host.handle, &editor);
    ASSERT_NE(frame->getWindow(), nullptr);
    CPanel* panel = new CPanel(CRectangle{20, 20, 300, 180}, frame, nullptr);
    panel->setBackgroundColour(CColour{0, 0, 160});
    CDial* dial =
        new CDial(CRectangle{10, 10, 50, 50}, &editor, 3, nullptr, nullptr, CPosition{0, 0});
    dial->setValue(0.5f);
    panel->addView(dial);
    CPicture* disc = new CPicture(2);
    CPicture* dot = new CPicture(3);
    CDial* knob = new CDial(CRectangle{70, 10, 110, 50}, &editor, 10, disc, dot, CPosition{0, 0});
    knob->setTransparent(true);
    knob->setValue(0.6f);
    panel->addView(knob);
    disc->release();
    dot->release();
    CValueDisplay* label = new CValueDisplay(CRectangle{10, 100, 260, 120}, nullptr,
                                             kDisplayBevelSunken | kDisplayShadowText);
    label->setConverterWithData(
        [](float, char* text, void*) { std::snprintf(text, 256, "%s", "Talvir test panel"); },
        nullptr);
    label->setFont(2);
    panel->addView(label);
    frame->addView(panel);

    for (int i = 0; i < 300 && frame->isFirstDrawPending(); ++i) {
        pumpMessages();
        frame->doIdle();
        Sleep(10);
    }
    ASSERT_FALSE(frame->isFirstDrawPending());
    frame->doIdle();

    const HWND child = reinterpret_cast<HWND>(frame->getWindow()->nativeHandle());
    // Panel background, and the dial's handle line from the top point (20, 3) to the centre.
    EXPECT_EQ(pixelAt(child, 25, 100), uint32_t(RGB(0, 0, 160)));
    EXPECT_EQ(pixelAt(child, 50, 40), uint32_t(RGB(255, 255, 255)));
    EXPECT_EQ(pixelAt(child, 49, 40), uint32_t(RGB(127, 127, 127)));

    // Press at the top of the dial (the middle value), move to its right edge, release.
    editor.target = CPosition{40 + 30 + 38, 30 + 30 + 20};
    SetCursorPos(40 + 30 + 20, 30 + 30 + 2);
    pumpMessages();
    sendMouse(MOUSEEVENTF_LEFTDOWN);
    for (int i = 0; i < 300 && editor.log.empty(); ++i) {
        pumpMessages();
        Sleep(10);
    }
    ASSERT_GE(editor.log.size(), 3u);
    EXPECT_EQ(editor.log.front(), "begin 3");
    EXPECT_EQ(editor.log.back(), "end 3");
    EXPECT_NEAR(dial->getValue(), 0.8333333f, 1e-5f);
    delete frame;
}

// A view that keeps the keys and wheel turns it is offered.
class CInputView : public CView {
public:
    using CView::CView;
    int32_t onKeyDown(const CKeyCode& key) override {
        downs.push_back(key);
        return 1;
    }
    int32_t onKeyUp(const CKeyCode& key) override {
        ups.push_back(key);
        return 1;
    }
    bool onWheel(CCanvas*, const CPosition& where, float distance) override {
        wheelAt = where;
        wheel += distance;
        return true;
    }
    std::vector<CKeyCode> downs;
    std::vector<CKeyCode> ups;
    CPosition wheelAt;
    float wheel = 0.0f;
};

TEST(Win32Frame, KeysAndWheelReachTheViews) {
    CHostWindow host(40, 30, 320, 200);
    CRecordingEditor editor;
    CFrameWindow* frame = new CFrameWindow(CRectangle{0, 0, 320, 200}, host.handle, &editor);
    ASSERT_NE(frame->getWindow(), nullptr);
    CInputView* view = new CInputView(CRectangle{0, 0, 320, 200});
    frame->addView(view);
    const HWND child = reinterpret_cast<HWND>(frame->getWindow()->nativeHandle());
    SetForegroundWindow(host.handle);
    SetFocus(child);
    SetCursorPos(40 + 100, 30 + 50);
    pumpMessages();

    sendKey(VK_UP); // an arrow: the virtual key as the host numbers it
    sendKey('A');   // a character key: its character, unshifted
    INPUT wheel{};
    wheel.type = INPUT_MOUSE;
    wheel.mi.dwFlags = MOUSEEVENTF_WHEEL;
    wheel.mi.mouseData = DWORD(-2 * WHEEL_DELTA); // two notches towards the user
    SendInput(1, &wheel, sizeof wheel);
    for (int i = 0; i < 500 && (view->ups.size() < 2 || view->wheel == 0.0f); ++i) {
        Sleep(20);
        pumpMessages();
    }
    ASSERT_EQ(view->downs.size(), 2u);
    EXPECT_EQ(view->downs[0].virtualKey, 12);
    EXPECT_EQ(view->downs[0].character, 0);
    EXPECT_EQ(view->downs[1].character, 'a');
    EXPECT_EQ(view->downs[1].virtualKey, 0);
    ASSERT_EQ(view->ups.size(), 2u);
    EXPECT_EQ(view->ups[0].virtualKey, 12);
    EXPECT_EQ(view->ups[1].character, 'a');
    EXPECT_EQ(view->wheel, -2.0f);
    EXPECT_EQ(view->wheelAt, CPosition(100, 50));
    delete frame;
}

// Chooses the first item with the keyboard once the menu shows (the timer runs in the menu's
// own loop, and before it opens on a busy machine).
void CALLBACK chooseFirstItem(HWND, UINT, UINT_PTR timer, DWORD) {
    const HWND menu = FindWindowA("#32768", nullptr);
    if (!menu || !IsWindowVisible(menu)) {
        return;
    }
    KillTimer(nullptr, timer);
    sendKey(VK_DOWN);
    sendKey(VK_RETURN);
}

TEST(Win32Frame, RightClickOpensThePopupMenu) {
    CHostWindow host(40, 30, 320, 200);
    CRecordingEditor editor;
    CFrameWindow* frame = new CFrameWindow(CRectangle{0, 0, 320, 200}, host.handle, &editor);
    ASSERT_NE(frame->getWindow(), nullptr);
    CChoiceMenu* menu =
        new CChoiceMenu(CRectangle{0, 0, 140, 125}, &editor, 39, nullptr, nullptr, kMenuAtClick);
    menu->addEntry("First");
    menu->addEntry("-");
    menu->addEntry("Second");
    menu->addEntry("-GGreyed");
    menu->setCurrentEntry(2);
    frame->addView(menu);
    for (int i = 0; i < 300 && frame->isFirstDrawPending(); ++i) {
        pumpMessages();
        Sleep(10);
    }

    SetCursorPos(40 + 30, 30 + 30);
    pumpMessages();
    SetTimer(nullptr, 0, 50, chooseFirstItem);
    sendMouse(MOUSEEVENTF_RIGHTDOWN);
    for (int i = 0; i < 2000 && editor.values.empty(); ++i) {
        pumpMessages();
        Sleep(10);
    }
    sendMouse(MOUSEEVENTF_RIGHTUP);
    pumpMessages();
    ASSERT_EQ(editor.values.size(), 1u);
    EXPECT_EQ(menu->getCurrentEntry(), 0);
    delete frame;
}

TEST(Win32Frame, NoWindowForANonWindowOrAClassThatCannotBeRegistered) {
    CRecordingEditor editor;
    CFrameWindow* loose = new CFrameWindow(CRectangle{0, 0, 100, 100},
                                           reinterpret_cast<void*>(uintptr_t(0x1234)), &editor);
    EXPECT_EQ(loose->getWindow(), nullptr);
    delete loose;

    // Another window class of the same name in this module, global (ours cannot be
    // registered) or local (it would take our windows' messages): no window either way.
    char name[32];
    std::snprintf(name, sizeof name, "Plugin%08x",
                  unsigned(reinterpret_cast<uintptr_t>(GetModuleHandleA(nullptr))));
    CHostWindow host(40, 30, 100, 100);
    for (UINT style : {UINT(CS_GLOBALCLASS), UINT(0)}) {
        WNDCLASSA description{};
        description.style = style;
        description.lpfnWndProc = DefWindowProcA;
        description.hInstance = GetModuleHandleA(nullptr);
        description.lpszClassName = name;
        ASSERT_NE(RegisterClassA(&description), 0);
        CFrameWindow* frame = new CFrameWindow(CRectangle{0, 0, 100, 100}, host.handle, &editor);
        EXPECT_EQ(frame->getWindow(), nullptr) << "class style " << style;
        delete frame;
        UnregisterClassA(name, GetModuleHandleA(nullptr));
    }

    CFrameWindow* working = new CFrameWindow(CRectangle{0, 0, 100, 100}, host.handle, &editor);
    EXPECT_NE(working->getWindow(), nullptr);
    delete working;
}

} // namespace

namespace {

// Writes a shell link to target at the path.
bool writeShortcut(const char* path, const char* target) {
    IShellLinkA* link = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                reinterpret_cast<void**>(&link)))) {
        return false;
    }
    bool written = false;
    IPersistFile* file = nullptr;
    if (SUCCEEDED(link->SetPath(target)) &&
        SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
        wchar_t wide[MAX_PATH];
        MultiByteToWideChar(CP_ACP, 0, path, -1, wide, MAX_PATH);
        written = SUCCEEDED(file->Save(wide, TRUE));
        file->Release();
    }
    link->Release();
    return written;
}

TEST(Win32Platform, ShortcutsAreResolvedOtherPathsLeftAlone) {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    char folder[MAX_PATH];
    ASSERT_GT(GetTempPathA(MAX_PATH, folder), 0u);
    const std::string target = std::string(folder) + "talvir-target.tun";
    const std::string shortcut = std::string(folder) + "TALVIR-SHORTCUT.LNK";
    FILE* file = std::fopen(target.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    ASSERT_TRUE(writeShortcut(shortcut.c_str(), target.c_str()));
    CPlatform& platform = getNativePlatform();

    char path[MAX_PATH];
    std::snprintf(path, sizeof path, "%s", shortcut.c_str());
    EXPECT_TRUE(platform.resolveShortcut(path, sizeof path));
    EXPECT_STRCASEEQ(path, target.c_str());
    // Not even a shortcut's name is touched when the target does not fit.
    std::snprintf(path, sizeof path, "%s", shortcut.c_str());
    EXPECT_FALSE(platform.resolveShortcut(path, 5));
    EXPECT_STREQ(path, shortcut.c_str());
    // Only the last extension counts.
    std::snprintf(path, sizeof path, "%s.txt", shortcut.c_str());
    EXPECT_FALSE(platform.resolveShortcut(path, sizeof path));
    EXPECT_EQ(std::string(path), shortcut + ".txt");

    DeleteFileA(shortcut.c_str());
    DeleteFileA(target.c_str());
    CoUninitialize();
}

// Presses Return once the message box shows and has the focus (the timer runs in the box's own
// loop, before the box is ready on a busy machine).
void CALLBACK pressReturn(HWND, UINT, UINT_PTR timer, DWORD) {
    const HWND box = FindWindowA(nullptr, "Talvir");
    if (!box || !IsWindowVisible(box) || GetForegroundWindow() != box) {
        return;
    }
    KillTimer(nullptr, timer);
    sendKey(VK_RETURN);
}

TEST(Win32Platform, MessageBoxReturnsWhenClosed) {
    SetTimer(nullptr, 0, 50, pressReturn);
    const DWORD started = GetTickCount();
    getNativePlatform().showMessageBox("Talvir", "About this test");
    EXPECT_LT(GetTickCount() - started, 20000u);
}

} // namespace
