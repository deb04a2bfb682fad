#include "tests/windows/win32_input.h"
#include "toolkit/platform/dialogs/file_dialog.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

// The tuning file dialog is the system's open dialog (under Wine): a typed path comes back
// whole when it fits, and a path too long for the program's 200 bytes is refused, never cut.
namespace {

constexpr const char* kTitle = "Talvir dialog test";

void typeText(const std::string& text) {
    for (char c : text) {
        INPUT input[2] = {};
        input[0].type = input[1].type = INPUT_KEYBOARD;
        input[0].ki.wScan = input[1].ki.wScan = WORD(static_cast<unsigned char>(c));
        input[0].ki.dwFlags = KEYEVENTF_UNICODE;
        input[1].ki.dwFlags = KEYEVENTF_UNICODE | KEYEVENTF_KEYUP;
        SendInput(2, input, sizeof input[0]);
    }
}

// Waits for the dialog, types the path into it and confirms.
std::thread answerDialog(const std::string& path) {
    return std::thread([path] {
        HWND dialog = nullptr;
        for (int i = 0; i < 200 && !dialog; ++i) {
            Sleep(50);
            dialog = FindWindowA(nullptr, kTitle);
        }
        if (!dialog) {
            return;
        }
        Sleep(300);
        typeText(path);
        Sleep(100);
        sendKey(VK_RETURN);
        // A dialog still there (it refused the name) is cancelled.
        Sleep(1000);
        if (FindWindowA(nullptr, kTitle)) {
            sendKey(VK_ESCAPE);
            Sleep(300);
            sendKey(VK_ESCAPE);
        }
    });
}

std::string makeFile(const std::string& folder, const std::string& name) {
    CreateDirectoryA(folder.c_str(), nullptr);
    const std::string path = folder + "\\" + name;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file) {
        std::fputs("! test.tun\n", file);
        std::fclose(file);
    }
    return path;
}

bool choose(const std::string& typed, char* chosen) {
    const SOpenFileRequest request{kTitle, "TUN files (*.tun)", "*.tun", "", 200};
    std::thread user = answerDialog(typed);
    const bool answer = showOpenFileDialog(request, chosen);
    user.join();
    return answer;
}

TEST(Win32FileDialog, ChosenPathFitsWholeOrIsRefused) {
    char temp[MAX_PATH];
    ASSERT_GT(GetTempPathA(MAX_PATH, temp), 0u);
    const std::string folder = std::string(temp) + "talvir-dialog";
    const std::string shortPath = makeFile(folder, "quarter.tun");
    char chosen[200];
    std::memset(chosen, 'x', sizeof chosen);
    ASSERT_TRUE(choose(shortPath, chosen));
    EXPECT_STRCASEEQ(chosen, shortPath.c_str());

    // A folder name that takes the path beyond 199 characters.
    const std::string deep = folder + "\\" + std::string(180, 'd');
    const std::string longPath = makeFile(deep, "long.tun");
    ASSERT_GT(longPath.size(), 199u);
    std::memset(chosen, 'x', sizeof chosen);
    EXPECT_FALSE(choose(longPath, chosen));
    EXPECT_EQ(chosen[0], 'x');

    DeleteFileA(longPath.c_str());
    RemoveDirectoryA(deep.c_str());
    DeleteFileA(shortPath.c_str());
    RemoveDirectoryA(folder.c_str());
}

} // namespace
