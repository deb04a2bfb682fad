#include "editor/editor_preset_menu.h"
#include "editor_fixture.h"
#include "toolkit/choice_menu.h"
#include "toolkit/platform/dialogs/file_dialog.h"

#include <cstring>
#include <fstream>
#include <string>
#include <sys/stat.h>

// The program and bank file entries of the hidden menu, the "Presets" sub-menu over the user's
// folder, and program and bank files dropped on the window.
namespace {

std::string gChosenFile;
int gDialogs = 0;
std::string gDialogStart;

bool answerOpen(const SOpenFileRequest& request, char* chosen) {
    ++gDialogs;
    gDialogStart = request.startPath ? request.startPath : "";
    std::strcpy(chosen, gChosenFile.c_str());
    return !gChosenFile.empty();
}

bool answerSave(const SSaveFileRequest& request, char* chosen) {
    ++gDialogs;
    gDialogStart = request.startPath ? request.startPath : "";
    std::strcpy(chosen, gChosenFile.c_str());
    return !gChosenFile.empty();
}

class PresetMenu : public CEditorFixture {
protected:
    void SetUp() override {
        CEditorFixture::SetUp();
        char folder[] = "/tmp/talvir-preset-menu-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        dataHome = folder;
        setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
        presets = dataHome + "/talvir/presets";
        gChosenFile.clear();
        gDialogs = 0;
        setOpenFileDialogHook(answerOpen);
        setSaveFileDialogHook(answerSave);
    }
    void TearDown() override {
        setOpenFileDialogHook(nullptr);
        setSaveFileDialogHook(nullptr);
        unsetenv("XDG_DATA_HOME");
        std::system(("rm -rf '" + dataHome + "'").c_str());
        CEditorFixture::TearDown();
    }
    // Saves program p of a separate instrument as a file of the user's folder.
    void makePreset(const std::string& relative, int32_t p) {
        const std::string path = presets + "/" + relative;
        std::system(("mkdir -p \"$(dirname '" + path + "')\"").c_str());
        CInstrument other(nullptr);
        other.setProgram(p);
        std::string message;
        ASSERT_TRUE(other.savePresetFile(path.c_str(), EPresetKind::kProgram, message)) << message;
    }
    // Whether the program's record equals the file's.
    bool holdsFile(int32_t program, const std::string& relative) {
        SPresetContents contents;
        std::string message;
        return readPresetFile((presets + "/" + relative).c_str(), contents, message) &&
               std::memcmp(&instrument->programs[program], &contents.programs[0],
                           kProgramChunkSize) == 0;
    }
    void pick(const std::string& path) {
        platform.queueMenuChoice(path);
        rightClick(kArtwork);
    }
    // The texts of a sub-menu's entries, "[x]" before a checked one.
    static std::string texts(const CChoiceMenu* menu) {
        std::string all;
        int32_t subMenu = 0;
        for (int32_t i = 0; i < menu->entryCount(); ++i) {
            char text[256] = {};
            menu->getEntryText(i, text);
            all +=
                std::string(all.empty() ? "" : "|") + (menu->isEntryChecked(i) ? "[x]" : "") + text;
            if (std::strncmp(text, "-M", 2) == 0) {
                all += "{" + texts(menu->subMenuAt(subMenu++)) + "}";
            }
        }
        return all;
    }

    // The user's part of the "Presets" sub-menu: the factory's follows a separator.
    std::string userTexts() const {
        const std::string all = texts(editor->getPresetsMenu());
        return all.substr(0, all.find("|-|-MFactory"));
    }

    static constexpr CPosition kArtwork{60, 70};
    std::string dataHome;
    std::string presets;
};

TEST_F(PresetMenu, ListsTheUserFolderWithSubFoldersSortedByName) {
    makePreset("b sound.fxp", 1);
    makePreset("A sound.FXP", 2);
    makePreset("Strings/zither.fxp", 3);
    makePreset("Strings/Koto/deep.fxp", 4);
    makePreset("Drums/empty/readme.txt", 0);
    makePreset(".hidden.fxp", 5);
    std::ofstream(presets + "/notes.txt") << "not a preset";
    openEditor();
    EXPECT_EQ(userTexts(), "-MStrings{-MKoto{deep}|zither}|A sound|b sound");
}

TEST_F(PresetMenu, AChoiceLoadsIntoTheCurrentProgramAndIsChecked) {
    makePreset("Strings/zither.fxp", 3);
    makePreset("other.fxp", 6);
    openEditor();
    instrument->setProgram(9);
    calls.clear();
    pick(std::string(kPresetsEntry) + "/Strings/zither");
    EXPECT_EQ(instrument->getProgram(), 9);
    EXPECT_TRUE(holdsFile(9, "Strings/zither.fxp"));
    EXPECT_EQ(userTexts(), "-MStrings{[x]zither}|other");
    // The host hears every value as an edit and updates its display.
    EXPECT_EQ(callsOf(audioMasterAutomate).size(), size_t(kNumParams));
    EXPECT_EQ(callsOf(audioMasterBeginEdit).size(), size_t(kNumParams));
    EXPECT_EQ(callsOf(audioMasterUpdateDisplay).size(), 1u);
    EXPECT_TRUE(platform.messageBoxes().empty());
    // The views show the loaded values at the next idle.
    editor->idle();
    EXPECT_EQ(editor->binding(kParamVolume).control->getValue(),
              instrument->programs[9].values[kParamVolume]);
}

TEST_F(PresetMenu, SaveAndLoadThroughTheDialogs) {
    openEditor();
    instrument->setProgram(4);
    instrument->setParameter(kParamVolume, 0.25f);
    gChosenFile = presets + "/mine"; // typed without the extension
    pick(kSaveProgramEntry);
    EXPECT_EQ(gDialogs, 1);
    EXPECT_EQ(gDialogStart, presets);
    struct stat info;
    ASSERT_EQ(stat((presets + "/mine.fxp").c_str(), &info), 0) << "the folder is made";
    EXPECT_EQ(userTexts(), "[x]mine");
    gChosenFile = presets + "/all.fxb";
    pick(kSaveBankEntry);

    instrument->setProgram(0);
    gChosenFile = presets + "/mine.fxp";
    pick(kLoadProgramEntry);
    EXPECT_EQ(instrument->getProgram(), 0);
    EXPECT_EQ(instrument->getParameter(kParamVolume), 0.25f);
    instrument->setParameter(kParamVolume, 0.75f);
    instrument->setProgram(2);
    gChosenFile = presets + "/all.fxb";
    pick(kLoadBankEntry);
    EXPECT_EQ(instrument->getProgram(), 4) << "the bank's selected program";
    EXPECT_EQ(instrument->getParameter(kParamVolume), 0.25f);
    EXPECT_EQ(gDialogs, 4);

    // A cancelled dialog does nothing.
    gChosenFile.clear();
    calls.clear();
    pick(kLoadProgramEntry);
    EXPECT_TRUE(callsOf(audioMasterAutomate).empty());
    EXPECT_TRUE(platform.messageBoxes().empty());
}

TEST_F(PresetMenu, RefusedFileShowsItsMessageAndChangesNothing) {
    openEditor();
    std::system(("mkdir -p '" + presets + "'").c_str());
    std::ofstream(presets + "/broken.fxp") << "CcnK and nothing else";
    const float volume = instrument->getParameter(kParamVolume);
    gChosenFile = presets + "/broken.fxp";
    pick(kLoadProgramEntry);
    ASSERT_EQ(platform.messageBoxes().size(), 1u);
    EXPECT_NE(platform.messageBoxes()[0].find(presets + "/broken.fxp"), std::string::npos);
    EXPECT_EQ(instrument->getParameter(kParamVolume), volume);
}

TEST_F(PresetMenu, DroppedProgramFileLoadsAndOtherFilesReachTheViews) {
    makePreset("dropped.fxp", 5);
    openEditor();
    dropFiles({presets + "/dropped.fxp"}, kArtwork);
    EXPECT_TRUE(holdsFile(0, "dropped.fxp"));
    EXPECT_EQ(userTexts(), "[x]dropped");
    // A tuning file goes to the views as before: a label shows what was dropped on it.
    const CPosition label = controlCentre(kParamVolume);
    calls.clear();
    dropFiles({"tests/tuning/data/vaz2001_12EDO.tun"}, label);
    EXPECT_TRUE(callsOf(audioMasterAutomate).empty());
}

TEST_F(PresetMenu, FactoryPresetsFollowInTheirOwnSubMenuAndLoadAsTheirPrograms) {
    openEditor();
    EXPECT_EQ(userTexts(), "-G(no presets)");
    const std::string all = texts(editor->getPresetsMenu());
    EXPECT_NE(all.find("|-|-MFactory{1 pneumatic koto|2 chimar|3 little dissonant koto|"),
              std::string::npos)
        << all;
    CInstrument reference(nullptr);
    reference.setProgram(2);
    instrument->setProgram(12);
    pick(std::string(kPresetsEntry) + "/" + kFactoryEntry + "/3 little dissonant koto");
    EXPECT_EQ(std::memcmp(&instrument->programs[12], &reference.programs[2], kProgramChunkSize), 0);
}

} // namespace
