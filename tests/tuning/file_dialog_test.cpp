#include "tests/tuning/test_support.h"
#include "toolkit/platform/dialogs/chosen_path.h"
#include "toolkit/platform/dialogs/file_dialog.h"
#include "toolkit/platform/dialogs/message_box.h"

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr int kCapacity = 200;

// A path of exactly `length` characters naming a file in dir.
std::string pathOfLength(const std::string& dir, std::size_t length) {
    return dir + "/" + std::string(length - dir.size() - 1, 'p');
}
} // namespace

using CChosenPath = CTempDirTest;

TEST_F(CChosenPath, AcceptsOnlyWholeExistingFiles) {
    const std::string fits = pathOfLength(dir, kCapacity - 1);
    const std::string tooLong = pathOfLength(dir, kCapacity);
    std::ofstream(fits).put('x');
    std::ofstream(tooLong).put('x');
    struct SCase {
        std::string text;
        bool accepted;
        std::string chosen;
    };
    const SCase cases[] = {
        {fits + "\n", true, fits},
        {fits, true, fits},
        {tooLong + "\n", false, ""},
        {dir + "/missing.tun\n", false, ""},
        {dir + "\n", false, ""},
        {"\n", false, ""},
        {"", false, ""},
        {fits + "\n\n", false, ""},
        {std::string("/dev/null"), false, ""},
    };
    for (const SCase& c : cases) {
        char chosen[kCapacity];
        std::memset(chosen, 0, sizeof(chosen));
        EXPECT_EQ(acceptChosenPath(c.text.data(), c.text.size(), kCapacity, chosen), c.accepted)
            << c.text;
        EXPECT_EQ(std::string(chosen), c.chosen) << c.text;
    }
}

// The dialog program is looked up on PATH: a stand-in script records its arguments and
// answers like the real one.
class CDesktopDialog : public CTempDirTest {
protected:
    void SetUp() override {
        CTempDirTest::SetUp();
        for (const char* name : {"PATH", "DISPLAY", "WAYLAND_DISPLAY"}) {
            const char* value = std::getenv(name);
            saved.push_back({name, value != nullptr, value ? value : ""});
        }
        setenv("PATH", dir.c_str(), 1);
        setenv("DISPLAY", ":97", 1);
        unsetenv("WAYLAND_DISPLAY");
        file = writeFile("scale.tun", "[tuning]\n");
    }
    void TearDown() override {
        for (const SSaved& s : saved) {
            if (s.set) {
                setenv(s.name, s.value.c_str(), 1);
            } else {
                unsetenv(s.name);
            }
        }
        CTempDirTest::TearDown();
    }
    // A stand-in dialog that logs its arguments, prints `answer` and ends with `ending`.
    void installDialog(const char* program, const std::string& answer,
                       const std::string& ending = "exit 0") {
        const std::string path = writeFile(
            program, "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\" >> '" + dir + "/args'; done\n" +
                         "printf '%s\\n' '" + answer + "'\n" + ending + "\n");
        chmod(path.c_str(), 0755);
    }
    std::string loggedArguments() {
        std::ifstream in(dir + "/args");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    bool show(char* chosen) {
        const SOpenFileRequest request = {"Open a Scala .TUN File", "TUN files (*.tun)", "*.tun",
                                          "/start/old.tun", kCapacity};
        return showOpenFileDialog(request, chosen);
    }

    struct SSaved {
        const char* name;
        bool set;
        std::string value;
    };
    std::vector<SSaved> saved;
    std::string file;
    char chosen[kCapacity] = {};
};

TEST_F(CDesktopDialog, ZenityConfirmsAFile) {
    installDialog("zenity", file);
    installDialog("kdialog", "/not/used");
    ASSERT_TRUE(show(chosen));
    EXPECT_EQ(std::string(chosen), file);
    EXPECT_EQ(loggedArguments(), "--file-selection\n--title=Open a Scala .TUN File\n"
                                 "--filename=/start/old.tun\n"
                                 "--file-filter=TUN files (*.tun) | *.tun\n");
}

TEST_F(CDesktopDialog, KdialogWhenZenityIsMissing) {
    installDialog("kdialog", file);
    ASSERT_TRUE(show(chosen));
    EXPECT_EQ(std::string(chosen), file);
    EXPECT_EQ(loggedArguments(), "--getopenfilename\n/start/old.tun\n*.tun|TUN files (*.tun)\n"
                                 "--title\nOpen a Scala .TUN File\n");
}

TEST_F(CDesktopDialog, RefusedAnswers) {
    struct SCase {
        std::string answer;
        const char* ending;
    };
    const SCase cases[] = {
        {"", "exit 1"},                           // cancelled
        {file, "exit 1"},                         // printed something but did not confirm
        {file, "kill -9 $$"},                     // crashed
        {dir + "/gone.tun", "exit 0"},            // no such file
        {pathOfLength(dir, kCapacity), "exit 0"}, // too long to store
        {std::string(9000, 'x'), "exit 0"},       // more than any path
    };
    std::ofstream(pathOfLength(dir, kCapacity)).put('x');
    for (const SCase& c : cases) {
        installDialog("zenity", c.answer, c.ending);
        std::memset(chosen, 0, sizeof(chosen));
        EXPECT_FALSE(show(chosen)) << c.answer.substr(0, 80) << " " << c.ending;
        EXPECT_STREQ(chosen, "");
    }
}

TEST_F(CDesktopDialog, NothingRunsWithoutADisplay) {
    installDialog("zenity", file);
    unsetenv("DISPLAY");
    EXPECT_FALSE(show(chosen));
    EXPECT_EQ(loggedArguments(), "");
    setenv("WAYLAND_DISPLAY", "wayland-0", 1);
    EXPECT_TRUE(show(chosen));
}

TEST_F(CDesktopDialog, NothingToRunAnswersCancelled) {
    EXPECT_FALSE(show(chosen));
}

TEST_F(CDesktopDialog, HookReplacesTheDialog) {
    installDialog("zenity", file);
    setOpenFileDialogHook([](const SOpenFileRequest& request, char* out) {
        std::snprintf(out, request.capacity, "%s", "/scripted.tun");
        return true;
    });
    EXPECT_TRUE(show(chosen));
    setOpenFileDialogHook(nullptr);
    EXPECT_STREQ(chosen, "/scripted.tun");
    EXPECT_EQ(loggedArguments(), "");
}

// A cancel is told apart from a dialog that could not be shown or failed.
TEST_F(CDesktopDialog, CancelIsToldApartFromAFailedOrMissingDialog) {
    const SOpenFileRequest request = {"T", "TUN files (*.tun)", "*.tun", "", kCapacity};
    EXPECT_EQ(askOpenFile(request, chosen), kOpenFileUnavailable); // no program
    struct SCase {
        const char* ending;
        EOpenFileAnswer answer;
    } const cases[] = {
        {"exit 0", kOpenFileChosen},
        {"exit 1", kOpenFileCancelled},
        {"exit 255", kOpenFileUnavailable}, // what both programs answer without a display
        {"kill -9 $$", kOpenFileUnavailable},
    };
    for (const SCase& c : cases) {
        installDialog("zenity", file, c.ending);
        EXPECT_EQ(askOpenFile(request, chosen), c.answer) << c.ending;
    }
    unsetenv("DISPLAY");
    EXPECT_EQ(askOpenFile(request, chosen), kOpenFileUnavailable);
}

// A stored path that starts with "-" reaches either program as a path, never as an option.
TEST_F(CDesktopDialog, PathsStartingWithADashArePassedAsPaths) {
    const SOpenFileRequest request = {"T", "TUN files (*.tun)", "*.tun", "--textbox=/etc/passwd",
                                      kCapacity};
    for (const char* program : {"zenity", "kdialog"}) {
        installDialog(program, "", "exit 1");
        askOpenFile(request, chosen);
        const std::string log = loggedArguments();
        EXPECT_EQ(log.find("\n--textbox"), std::string::npos) << log;
        EXPECT_NE(log.find("./--textbox=/etc/passwd\n"), std::string::npos) << log;
        std::remove((dir + "/" + program).c_str());
        std::remove((dir + "/args").c_str());
    }
}

// The dialog gets only its three standard streams, never the host's other files.
TEST_F(CDesktopDialog, HostFilesStayWithTheHost) {
    // Inheritable on purpose, and above the few descriptors the shell opens itself.
    const int opened = open(file.c_str(), O_RDONLY);
    ASSERT_GE(opened, 0);
    const int hostFile = dup2(opened, 77);
    close(opened);
    ASSERT_EQ(hostFile, 77);
    installDialog("zenity", file,
                  "for f in /proc/$$/fd/*; do echo \"fd ${f##*/}\" >> '" + dir + "/args'; done");
    EXPECT_TRUE(show(chosen));
    close(hostFile);
    const std::string log = loggedArguments();
    EXPECT_NE(log.find("fd 1\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("fd " + std::to_string(hostFile) + "\n"), std::string::npos) << log;
}

TEST_F(CDesktopDialog, MessageBoxThroughZenityElseKdialogWaitsForTheUser) {
    installDialog("zenity", "", "sleep 0.2");
    showDesktopMessageBox("Talvir", "Talvir Comb Filter v0.6 <b>&");
    EXPECT_EQ(loggedArguments(), "--info\n--title=Talvir\n--no-markup\n"
                                 "--text=Talvir Comb Filter v0.6 <b>&\n");
    std::remove((dir + "/zenity").c_str());
    std::remove((dir + "/args").c_str());
    installDialog("kdialog", "");
    showDesktopMessageBox("Talvir", "-v0.6");
    EXPECT_EQ(loggedArguments(), "--title\nTalvir\n--msgbox\n-v0.6\n");
}

TEST_F(CDesktopDialog, MessageBoxWithoutDisplayOrProgramGoesToStandardError) {
    const struct {
        bool display;
        bool program;
    } cases[] = {{false, true}, {true, false}};
    for (const auto& c : cases) {
        std::remove((dir + "/args").c_str());
        if (c.program) {
            installDialog("zenity", "");
        } else {
            std::remove((dir + "/zenity").c_str());
        }
        if (!c.display) {
            unsetenv("DISPLAY");
        }
        testing::internal::CaptureStderr();
        showDesktopMessageBox("Talvir", "the message");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Talvir\nthe message\n");
        EXPECT_EQ(loggedArguments(), "");
        setenv("DISPLAY", ":97", 1);
    }
}

TEST_F(CDesktopDialog, MessageBoxHookIsCalledInstead) {
    installDialog("zenity", "");
    static std::string seen;
    setMessageBoxHook([](const char* caption, const char* message) {
        seen = std::string(caption) + "|" + message;
    });
    showDesktopMessageBox("Talvir", "About");
    setMessageBoxHook(nullptr);
    EXPECT_EQ(seen, "Talvir|About");
    EXPECT_EQ(loggedArguments(), "");
}

// Several file types: the first is offered first, each with all its patterns.
TEST_F(CDesktopDialog, EveryFilterInOrder) {
    const SOpenFileFilter more[] = {{"TUN files (*.tun)", "*.tun"},
                                    {"Scala scales (*.scl)", "*.scl"},
                                    {"Scala keyboard mappings (*.kbm)", "*.kbm"}};
    SOpenFileRequest request = {"Open a Scala .TUN File", "Tuning files (*.tun;*.scl;*.kbm)",
                                "*.tun;*.scl;*.kbm", "", kCapacity};
    request.moreFilters = more;
    request.moreFilterCount = 3;
    installDialog("zenity", file);
    ASSERT_TRUE(showOpenFileDialog(request, chosen));
    EXPECT_EQ(loggedArguments(),
              "--file-selection\n--title=Open a Scala .TUN File\n"
              "--file-filter=Tuning files (*.tun;*.scl;*.kbm) | *.tun *.scl *.kbm\n"
              "--file-filter=TUN files (*.tun) | *.tun\n"
              "--file-filter=Scala scales (*.scl) | *.scl\n"
              "--file-filter=Scala keyboard mappings (*.kbm) | *.kbm\n");
    std::remove((dir + "/args").c_str());
    std::remove((dir + "/zenity").c_str());
    installDialog("kdialog", file);
    ASSERT_TRUE(showOpenFileDialog(request, chosen));
    EXPECT_EQ(loggedArguments(), "--getopenfilename\n.\n"
                                 "*.tun *.scl *.kbm|Tuning files (*.tun;*.scl;*.kbm)\n"
                                 "*.tun|TUN files (*.tun)\n*.scl|Scala scales (*.scl)\n"
                                 "*.kbm|Scala keyboard mappings (*.kbm)\n"
                                 "--title\nOpen a Scala .TUN File\n");
}

// The save dialog: each program asks before it replaces a file, starts in the folder, and the
// answer may name a file not there yet (the extension is added when the name has none); a
// folder, a cancel and a path too long are refused.
TEST_F(CDesktopDialog, SaveDialogsConfirmOverwritesAndAddTheExtension) {
    const SSaveFileRequest request = {
        "Save Program", "Program files (*.fxp)", "*.fxp", "fxp", "/presets", kCapacity};
    installDialog("zenity", dir + "/new");
    ASSERT_EQ(askSaveFile(request, chosen), kOpenFileChosen);
    EXPECT_EQ(std::string(chosen), dir + "/new.fxp");
    EXPECT_EQ(loggedArguments(), "--file-selection\n--save\n--confirm-overwrite\n"
                                 "--title=Save Program\n--filename=/presets/\n"
                                 "--file-filter=Program files (*.fxp) | *.fxp\n");
    unlink((dir + "/zenity").c_str());
    unlink((dir + "/args").c_str());
    installDialog("kdialog", dir + "/sound.fxp");
    ASSERT_EQ(askSaveFile(request, chosen), kOpenFileChosen);
    EXPECT_EQ(std::string(chosen), dir + "/sound.fxp");
    EXPECT_EQ(loggedArguments(), "--getsavefilename\n/presets/\n*.fxp|Program files (*.fxp)\n"
                                 "--title\nSave Program\n");
    const std::pair<std::string, const char*> refused[] = {
        {dir, "exit 0"},                          // a folder
        {dir + "/x.fxp", "exit 1"},               // cancelled
        {pathOfLength(dir, kCapacity), "exit 0"}, // too long to store
    };
    for (const auto& [answer, ending] : refused) {
        installDialog("kdialog", answer, ending);
        EXPECT_EQ(askSaveFile(request, chosen), kOpenFileCancelled) << answer.substr(0, 80);
    }
}
