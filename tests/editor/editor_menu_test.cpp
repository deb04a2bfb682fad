#include "editor/editor_menu.h"
#include "editor_fixture.h"
#include "talvir_version.h"
#include "toolkit/choice_menu.h"
#include "toolkit/platform/dialogs/file_dialog.h"

#include <cstring>
#include <string>

// The hidden menu over the artwork: the About box, the tuning file, and the tuning entry that
// always names the tuning in use.
namespace {

const char* gChosenTuning = nullptr;
int gDialogs = 0;

bool answerDialog(const SOpenFileRequest&, char* chosen) {
    ++gDialogs;
    if (!gChosenTuning) {
        return false;
    }
    std::strcpy(chosen, gChosenTuning);
    return true;
}

class EditorMenu : public CEditorFixture {
protected:
    void SetUp() override {
        CEditorFixture::SetUp();
        gChosenTuning = nullptr;
        gDialogs = 0;
        setOpenFileDialogHook(answerDialog);
    }
    void TearDown() override {
        setOpenFileDialogHook(nullptr);
        CEditorFixture::TearDown();
    }
    std::string entry(int32_t index) {
        char text[256] = {};
        editor->getMenu()->getEntryText(index, text);
        return text;
    }
    std::string tuningEntryFor(const char* name) {
        char text[kTuningEntrySize];
        formatTuningEntry(name, text, sizeof text);
        return text;
    }
    // A right click on the artwork with the popup answered by path (empty: cancelled).
    void pick(const std::string& path) {
        if (path.empty()) {
            platform.queueMenuCancel();
        } else {
            platform.queueMenuChoice(path);
        }
        rightClick(kArtwork);
    }

    static constexpr CPosition kArtwork{60, 70};
};

TEST_F(EditorMenu, RightClickOnTheArtworkOpensTheEntriesAtThePointer) {
    openEditor();
    EXPECT_EQ(entry(0), "About Talvir");
    EXPECT_EQ(entry(1), "Load Tuning Map [standard]");
    pick("");
    ASSERT_EQ(platform.shownMenus().size(), 1u);
    const CShownMenu& shown = platform.shownMenus()[0];
    EXPECT_EQ(shown.where, window->getScreenPosition() + kArtwork);
    ASSERT_EQ(shown.menu->items.size(), 8u);
    EXPECT_EQ(shown.menu->items[0].text, "About Talvir");
    EXPECT_EQ(shown.menu->items[1].text, "Load Tuning Map [standard]");
    EXPECT_EQ(shown.menu->items[2].text, "Zoom");
    EXPECT_EQ(shown.menu->items[3].text, "Load Program...");
    EXPECT_EQ(shown.menu->items[6].text, "Save Bank...");
    EXPECT_EQ(shown.menu->items[7].text, "Presets");
    ASSERT_NE(shown.menu->items[2].subMenu, nullptr);
    EXPECT_EQ(shown.menu->items[2].subMenu->items.size(), 8u);
    // Cancelled: nothing reaches the instrument or the host.
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(gDialogs, 0);
    EXPECT_TRUE(platform.messageBoxes().empty());
}

TEST_F(EditorMenu, LeftClickOnTheArtworkDoesNothing) {
    openEditor();
    click(kArtwork);
    EXPECT_TRUE(platform.shownMenus().empty());
    EXPECT_TRUE(calls.empty());
}

TEST_F(EditorMenu, AboutShowsTheBoxEachTimeItIsPicked) {
    openEditor();
    pick("About Talvir");
    pick("About Talvir");
    ASSERT_EQ(platform.messageBoxes().size(), 2u);
    EXPECT_EQ(platform.messageBoxes()[0].rfind("Talvir: Talvir Comb Filter v" TALVIR_VERSION, 0),
              0u);
    EXPECT_EQ(gDialogs, 0);
    EXPECT_TRUE(calls.empty());
}

TEST_F(EditorMenu, TuningEntryLoadsAFileAndThenNamesIt) {
    openEditor();
    gChosenTuning = "tests/tuning/data/vaz2001_12EDO.tun";
    pick("Load Tuning Map [standard]");
    EXPECT_EQ(gDialogs, 1);
    EXPECT_STRNE(instrument->getTuningName(), "standard");
    EXPECT_EQ(entry(1), tuningEntryFor(instrument->getTuningName()));
    // A tuning command is not a parameter the host automates.
    EXPECT_TRUE(callsOf(audioMasterAutomate).empty());

    // Cancelling the file dialog still rewrites the entry with what the instrument reports.
    gChosenTuning = nullptr;
    const std::string name = instrument->getTuningName();
    pick(entry(1));
    EXPECT_EQ(gDialogs, 2);
    EXPECT_EQ(entry(1), tuningEntryFor(instrument->getTuningName()));
}

TEST_F(EditorMenu, OnlyTuningReportsOfOneOrMinusOneRewriteTheEntry) {
    openEditor();
    instrument->tuningMap.loadFile("tests/tuning/data/vaz2001_12EDO.tun");
    editor->setParameter(kParamTuningCommand, 0.5f);
    editor->idle();
    EXPECT_EQ(entry(1), "Load Tuning Map [standard]");
    editor->setParameter(kParamTuningCommand, -1.0f);
    editor->idle();
    EXPECT_EQ(entry(1), tuningEntryFor(instrument->getTuningName()));

    // A program change applies the program's tuning and names it.
    instrument->setProgram(1);
    editor->idle();
    EXPECT_EQ(entry(1), tuningEntryFor(instrument->getTuningName()));
}

TEST_F(EditorMenu, TuningLoadedWhileClosedIsNamedOnOpen) {
    instrument->tuningMap.loadFile("tests/tuning/data/vaz2001_12EDO.tun");
    openEditor();
    EXPECT_EQ(entry(1), tuningEntryFor(instrument->getTuningName()));
}

// A program whose tuning file is not on this machine plays standard tuning without asking; the
// entry offers to locate the file, and the file chosen goes into the program.
TEST_F(EditorMenu, MissingTuningFileIsOfferedToBeLocated) {
    std::strcpy(instrument->programs[2].tuningPath, "/elsewhere/tunings/pelog.tun");
    openEditor();
    instrument->setProgram(2);
    editor->idle();
    EXPECT_EQ(gDialogs, 0);
    EXPECT_STREQ(instrument->getTuningName(), "standard");
    EXPECT_EQ(entry(1), "Locate Tuning File [pelog.tun]...");

    // Cancelled: the program keeps its path, the entry its offer.
    pick("Locate Tuning File [pelog.tun]...");
    EXPECT_EQ(gDialogs, 1);
    EXPECT_STREQ(instrument->programs[2].tuningPath, "/elsewhere/tunings/pelog.tun");
    EXPECT_EQ(entry(1), "Locate Tuning File [pelog.tun]...");

    gChosenTuning = "tests/tuning/data/vaz2001_12EDO.tun";
    pick("Locate Tuning File [pelog.tun]...");
    EXPECT_EQ(gDialogs, 2);
    EXPECT_STREQ(instrument->programs[2].tuningPath, gChosenTuning);
    EXPECT_STRNE(instrument->getTuningName(), "standard");
    EXPECT_EQ(entry(1), tuningEntryFor(instrument->getTuningName()));
}

TEST(TuningEntry, LongNamesAreShortenedKeepingTheBracket) {
    char text[kTuningEntrySize];
    formatTuningEntry("standard", text, sizeof text);
    EXPECT_STREQ(text, "Load Tuning Map [standard]");
    const std::string longName(500, 'n');
    formatTuningEntry(longName.c_str(), text, sizeof text);
    const std::string result = text;
    EXPECT_EQ(result.size(), kTuningEntrySize - 1);
    EXPECT_EQ(result.rfind("Load Tuning Map [nnn", 0), 0u);
    EXPECT_EQ(result.substr(result.size() - 4), "...]");

    formatTuningEntry(longName.c_str(), text, sizeof text, true);
    const std::string locate = text;
    EXPECT_EQ(locate.size(), kTuningEntrySize - 1);
    EXPECT_EQ(locate.rfind("Locate Tuning File [nnn", 0), 0u);
    EXPECT_EQ(locate.substr(locate.size() - 7), "...]...");
}

} // namespace
