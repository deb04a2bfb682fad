#include <gtest/gtest.h>

#include "host/aeffect.h"
#include "tools/talvir-host/plugin_host.h"

#include "tests/windows/win32_input.h"

#include <windows.h>

#include <atomic>
#include <chrono>
#include <thread>

// The instrument's editor in a Win32 window under Wine on a virtual display, opened by our host
// on the Windows library and used through synthetic input, as a user would.
namespace {

bool screenColourIs(int x, int y, COLORREF colour) {
    HDC screen = GetDC(nullptr);
    const COLORREF found = GetPixel(screen, x, y);
    ReleaseDC(nullptr, screen);
    return found == colour;
}

void pause(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

class EditorOnWin32 : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(host.load(TALVIR_PLUGIN_LIBRARY)) << host.error();
        host.dispatch(effOpen);
        WNDCLASSA description{};
        description.lpfnWndProc = DefWindowProcA;
        description.hInstance = GetModuleHandleA(nullptr);
        description.lpszClassName = "TalvirTestEditorHost";
        RegisterClassA(&description);
        // Without a frame, so that window and screen coordinates agree.
        parent = CreateWindowExA(0, "TalvirTestEditorHost", "Talvir", WS_POPUP | WS_VISIBLE, 0, 0,
                                 851, 311, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(parent, nullptr);
    }

    void TearDown() override {
        host.dispatch(effEditClose);
        host.unload();
        if (parent) {
            DestroyWindow(parent);
        }
        pumpMessages();
    }

    // Opens the editor and waits until it has painted the plate border of "Main" (twenty
    // seconds at most: late on a busy machine).
    void openEditor() {
        ASSERT_EQ(host.dispatch(effEditOpen, 0, 0, parent), 1);
        for (int i = 0; i < 800 && !screenColourIs(11, 200, RGB(192, 192, 192)); ++i) {
            idleFor(25);
        }
        ASSERT_TRUE(screenColourIs(11, 200, RGB(192, 192, 192))) << "the editor did not paint";
        host.clearRequests();
    }

    // Runs the host's side (messages and editor idle) for a while.
    void idleFor(int milliseconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (std::chrono::steady_clock::now() < end) {
            pumpMessages();
            host.dispatch(effEditIdle);
            pause(5);
        }
    }

    int countRequests(int32_t opcode, int32_t index) const {
        int count = 0;
        for (const SHostRequest& request : host.requests()) {
            count += request.opcode == opcode && request.index == index;
        }
        return count;
    }

    CPluginHost host;
    HWND parent = nullptr;
};

TEST_F(EditorOnWin32, DraggingADialReportsBeginAutomateAndEnd) {
    openEditor();
    // The "Volume" dial's centre, then round towards its right; the host keeps idling.
    SetCursorPos(45, 179);
    idleFor(50);
    std::thread user([] {
        sendMouse(MOUSEEVENTF_LEFTDOWN);
        for (const POINT& p : {POINT{55, 165}, POINT{70, 160}, POINT{80, 175}}) {
            pause(150);
            SetCursorPos(p.x, p.y);
        }
        pause(150);
        sendMouse(MOUSEEVENTF_LEFTUP);
    });
    for (int i = 0; i < 400 && countRequests(audioMasterEndEdit, 35) == 0; ++i) {
        idleFor(50);
    }
    user.join();
    const std::vector<SHostRequest> requests = host.requests();
    ASSERT_GE(requests.size(), 3u);
    EXPECT_EQ(requests.front().opcode, audioMasterBeginEdit);
    EXPECT_EQ(requests.front().index, 35);
    EXPECT_EQ(countRequests(audioMasterEndEdit, 35), 1);
    EXPECT_GT(countRequests(audioMasterAutomate, 35), 0);
    EXPECT_NE(host.getParameter(35), 0.0f);
}

TEST_F(EditorOnWin32, RightClickOnTheArtworkOpensThePopupMenu) {
    openEditor();
    SetCursorPos(60, 60);
    idleFor(50);
    std::atomic<bool> menuShown{false}, done{false};
    std::thread user([&menuShown, &done] {
        sendMouse(MOUSEEVENTF_RIGHTDOWN);
        for (int i = 0; i < 400 && !menuShown; ++i) {
            pause(50);
            const HWND menu = FindWindowA("#32768", nullptr);
            menuShown = menu && IsWindowVisible(menu);
        }
        sendKey(VK_ESCAPE);
        pause(100);
        sendMouse(MOUSEEVENTF_RIGHTUP);
        done = true;
    });
    // The menu opens and tracks inside the editor's idle: the host idles until the user is done.
    for (int i = 0; i < 600 && !done; ++i) {
        idleFor(50);
    }
    user.join();
    idleFor(200);
    EXPECT_TRUE(menuShown);
    EXPECT_EQ(host.requests().size(), 0u) << "closing the menu changed something";
}

TEST_F(EditorOnWin32, NoEditorForAParentThatIsNotAWindow) {
    EXPECT_EQ(host.dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(uintptr_t(0x1234))), 0);
    host.dispatch(effEditIdle);
    // Keys go nowhere: the editor is closed.
    EXPECT_EQ(host.dispatch(effEditKeyDown, 'a', 0, nullptr, 0.0f), -1);
    host.dispatch(effEditClose);
    // A real window after that works.
    openEditor();
}

} // namespace
