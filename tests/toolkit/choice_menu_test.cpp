/*
 * Exercises a choice menu control on the headless platform. Entries are added as text: a lone "-"
 * makes a separator, and "-G", "-T" and "-M" markers make greyed items, titles and sub-menu links.
 * A right click builds a platform menu tree, which the platform records and answers with a queued
 * choice or command. The describe helper flattens the recorded tree into one string, so a test can
 * compare a whole menu at once. A chosen command maps back to an entry of the top menu or of a
 * nested sub-menu, makes that entry current and is reported to the top menu's listener.
 */
#include "toolkit/choice_menu.h"
#include "toolkit/offscreen_canvas.h"
#include "toolkit/picture.h"
#include "toolkit_fixture.h"

#include <cstring>
#include <limits>
#include <string>

namespace {

// A frame window holding one choice menu over (20, 10, 160, 135), listened to by the editor.
class ChoiceMenu : public CToolkitFixture {
protected:
    // Each test starts with one empty, style-less menu already in the frame, so a right click at
    // (30, 20) lands on it.
    void SetUp() override {
        CToolkitFixture::SetUp();
        menu = make(0);
        frame->addView(menu);
    }
    // Each menu starts with one reference, as the size test shows, which the test either hands to
    // the frame or releases.
    CChoiceMenu* make(uint32_t style, CValueListener* listener = nullptr) {
        return new CChoiceMenu(CRectangle{20, 10, 160, 135}, listener ? listener : &editor, 39,
                               nullptr, nullptr, style);
    }
    // Every addition is asserted, so a refused entry fails the test instead of quietly shifting
    // later indices.
    void add(CChoiceMenu* to, std::initializer_list<const char*> texts) {
        for (const char* text : texts) {
            ASSERT_TRUE(to->addEntry(text));
        }
    }
    // Button 3 opens the menu only while the platform's buttons are not swapped.
    void rightClick(const CPosition& where) { platform.click(window, where, 3); }
    // The items of the last menu shown: "text flags command", sub-menus in brackets.
    static std::string describe(const CMenuTree& tree) {
        std::string out;
        for (const CMenuTreeItem& item : tree.items) {
            if (!out.empty()) {
                out += ", ";
            }
            // Separators carry neither text nor a command.
            if (item.isSeparator()) {
                out += "---";
                continue;
            }
            out += item.text;
            if (item.flags & kMenuItemGreyed) {
                out += " grey";
            }
            if (item.flags & kMenuItemDisabled) {
                out += " off";
            }
            if (item.flags & kMenuItemChecked) {
                out += " check";
            }
            if (item.flags & kMenuItemColumnBreak) {
                out += " break";
            }
            // Only leaves carry command numbers, so a sub-menu prints its own items recursively in
            // brackets instead.
            if (item.subMenu) {
                out += " [" + describe(*item.subMenu) + "]";
            } else {
                out += " " + std::to_string(item.command);
            }
        }
        return out;
    }
    // The "none" result keeps comparisons meaningful when no menu opened at all.
    std::string lastShown() const {
        return platform.shownMenus().empty() ? "none"
                                             : describe(*platform.shownMenus().back().menu);
    }
    std::string text(CChoiceMenu* of, int32_t index) const {
        // The buffer is pre-filled so that an accessor which writes nothing leaves "untouched",
        // which the empty-menu checks rely on.
        char buffer[kDisplayTextSize] = "untouched";
        of->getEntryText(index, buffer);
        return buffer;
    }

    CChoiceMenu* menu = nullptr;
};

// Commands are entry indices of the top menu. The separator still uses index 1, and the "-M" entry
// with no sub-menu uses index 5 but is not shown. The first entry added is current, so the
// check-current style marks Plain.
TEST_F(ChoiceMenu, EntryTextsBecomeSeparatorsSubMenusGreyedItemsAndTitles) {
    menu->setStyle(kMenuCheckCurrent);
    add(menu, {"Plain", "-", "-GGreyed", "-TTitle"});
    CChoiceMenu* sub = make(0);
    add(sub, {"Inner"});
    ASSERT_TRUE(menu->addSubMenu(sub, "Sub"));
    sub->release();
    add(menu, {"-Mno menu left", "Last"});

    rightClick({30, 20});
    // Numbers: the top menu's seven entries first, then the sub-menu's.
    EXPECT_EQ(lastShown(), "Plain check 0, ---, Greyed grey 2, Title off 3, Sub [Inner 7], Last 6");
    EXPECT_EQ(platform.liveMenus(), 0) << "every platform menu is destroyed after tracking";
}

// Each entry keeps its own flag, apart from the current entry. checkEntryAlone sets one flag and
// clears all the others, and index 3 lies past the three entries, so it reads as unchecked.
TEST_F(ChoiceMenu, CheckMarksFollowTheFlagsWithMultipleChecksStyle) {
    menu->setStyle(kMenuMultipleChecks);
    add(menu, {"a", "b", "c"});
    menu->setEntryChecked(0, true);
    menu->setEntryChecked(2, true);
    rightClick({30, 20});
    EXPECT_EQ(lastShown(), "a check 0, b 1, c check 2");

    EXPECT_TRUE(menu->checkEntryAlone(1));
    EXPECT_FALSE(menu->isEntryChecked(0));
    EXPECT_TRUE(menu->isEntryChecked(1));
    EXPECT_FALSE(menu->isEntryChecked(3));

    // Choosing an entry toggles its flag.
    platform.queueMenuChoice("b");
    rightClick({30, 20});
    EXPECT_FALSE(menu->isEntryChecked(1));
    platform.queueMenuChoice("a");
    rightClick({30, 20});
    EXPECT_TRUE(menu->isEntryChecked(0));
}

// Breaks fall on every multiple of the column size except item 0, so 24 entries at 10 per column
// break at 10 and 20. At 200 entries there are no breaks, while 159 entries still break at 100. A
// column size of zero or below gives no breaks.
TEST_F(ChoiceMenu, ColumnsBreakEveryNItemsOnlyInMenusOfFewerThan160Entries) {
    const struct {
        int entries;
        int perColumn;
        std::vector<int> breaks;
    } cases[] = {
        {24, 10, {10, 20}}, {200, 10, {}}, {159, 100, {100}}, {24, 0, {}}, {24, -1, {}},
    };
    for (const auto& c : cases) {
        menu->removeAllEntries();
        for (int i = 0; i < c.entries; ++i) {
            menu->addEntry(("e" + std::to_string(i)).c_str());
        }
        menu->setEntriesPerColumn(c.perColumn);
        rightClick({30, 20});
        std::vector<int> breaks;
        const CMenuTree& shown = *platform.shownMenus().back().menu;
        for (size_t i = 0; i < shown.items.size(); ++i) {
            if (shown.items[i].flags & kMenuItemColumnBreak) {
                breaks.push_back(int(i));
            }
        }
        EXPECT_EQ(breaks, c.breaks) << c.entries << " entries, " << c.perColumn << " per column";
    }
}

// The column counter runs over shown items. a and the separator fill the first column and the
// unresolved "-M" entry adds nothing, so b opens the second column while keeping command 3, its
// entry index.
TEST_F(ChoiceMenu, SeparatorsCountAsItemsOfAColumnAndSkippedSubMenusDoNot) {
    menu->setEntriesPerColumn(2);
    add(menu, {"a", "-", "-Mmissing", "b", "c"});
    rightClick({30, 20});
    EXPECT_EQ(lastShown(), "a 0, ---, b break 3, c 4");
}

// The number is fixed at insertion from the position plus one and is never renumbered. Gamma
// inserted at 0 becomes "01 Gamma" while Alpha keeps "01". A sub-menu entry stores its number
// after the "-M" marker, as in "-M04 More".
TEST_F(ChoiceMenu, NumberPrefixesNumberNewEntriesAndTheControlShowsTheTextWithout) {
    const struct {
        int32_t prefix;
        const char* first;
    } cases[] = {{kMenuNumbers1, "1 Alpha"},
                 {kMenuNumbers2, "01 Alpha"},
                 {kMenuNumbers3, "001 Alpha"},
                 {kMenuNoNumbers, "Alpha"}};
    for (const auto& c : cases) {
        menu->removeAllEntries();
        menu->setNumberPrefix(c.prefix);
        add(menu, {"Alpha"});
        EXPECT_EQ(text(menu, 0), c.first);
    }
    menu->removeAllEntries();
    menu->setNumberPrefix(kMenuNumbers2);
    add(menu, {"Alpha", "Beta"});
    EXPECT_TRUE(menu->addEntry("Gamma", 0));
    CChoiceMenu* sub = make(0);
    EXPECT_TRUE(menu->addSubMenu(sub, "More"));
    sub->release();
    EXPECT_EQ(text(menu, 0), "01 Gamma");
    EXPECT_EQ(text(menu, 1), "01 Alpha");
    EXPECT_EQ(text(menu, 3), "-M04 More");

    // Drawn: the same pixels as a menu whose entry has no number.
    CChoiceMenu* plain = make(0);
    plain->addEntry("Alpha");
    COffscreenCanvas numbered(frame, 200, 150, kBlackColour);
    COffscreenCanvas unnumbered(frame, 200, 150, kBlackColour);
    // Entry 1 is "01 Alpha". Identical, non-empty bitmaps against the plain "Alpha" show that
    // drawing skips the prefix.
    menu->setCurrentEntry(1);
    menu->draw(&numbered);
    plain->draw(&unnumbered);
    int differing = 0, lit = 0;
    for (int y = 0; y < 150; ++y) {
        for (int x = 0; x < 200; ++x) {
            differing += numbered.getBitmap().get(x, y) != unnumbered.getBitmap().get(x, y);
            lit += unnumbered.getBitmap().get(x, y) != 0;
        }
    }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(lit, 0);
    plain->release();
}

// "ab" is shorter than a three-digit prefix with its space. Drawing must finish and clear the
// dirty flag all the same.
TEST_F(ChoiceMenu, AShortTextUnderANumberPrefixIsNeverReadPastItsEnd) {
    menu->setNumberPrefix(kMenuNumbers3);
    add(menu, {"x"});
    menu->setEntryText(0, "ab"); // shorter than the number that would be skipped
    COffscreenCanvas buffer(frame, 200, 150, kBlackColour);
    menu->draw(&buffer);
    EXPECT_FALSE(menu->isDirty());
}

// Only "one" (0) and "two" (3) are choosable. Counted that way, index 1 means "two". Index 3 is
// inside the four entries but past the two choosable ones, so it lands on the last entry, while 4
// lies past every entry and is refused. The counted result is the number of choosable entries
// before the current one, so the title at 2 and "two" at 3 both give 1.
TEST_F(ChoiceMenu, SetCurrentEntryCountsAllOrOnlyChoosableEntries) {
    add(menu, {"one", "-", "-Ttitle", "two"});
    const struct {
        int32_t index;
        bool countAll;
        bool answer;
        int32_t current; // afterwards
        int32_t counted; // getCurrentEntry(text, false)
    } cases[] = {
        {1, false, true, 3, 1}, // the second entry that is neither separator nor title
        {0, false, true, 0, 0}, //
        {3, false, true, 3, 1}, // beyond their number: the last entry
        {1, true, false, 3, 1}, // a separator with count-all: refused, nothing changes
        {2, true, true, 2, 1},  // a title can be current when counted directly
        {4, true, false, 2, 1}, // out of range
        {-1, false, false, 2, 1}, {4, false, false, 2, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(menu->setCurrentEntry(c.index, c.countAll), c.answer)
            << c.index << (c.countAll ? " all" : " choosable");
        char current[kDisplayTextSize] = "";
        EXPECT_EQ(menu->getCurrentEntry(current, true), c.current) << c.index;
        EXPECT_EQ(menu->getCurrentEntry(nullptr, false), c.counted) << c.index;
    }
    char current[kDisplayTextSize] = "";
    menu->setCurrentEntry(1, false);
    menu->getCurrentEntry(current, false);
    EXPECT_STREQ(current, "two");
}

TEST_F(ChoiceMenu, EntriesAreInsertedRemovedAndFoundWithTheCurrentEntryFollowing) {
    EXPECT_EQ(menu->getCurrentEntry(), -1);
    add(menu, {"a", "b", "c"});
    EXPECT_EQ(menu->getCurrentEntry(), 0) << "the first entry becomes current";
    menu->setCurrentEntry(1);
    menu->setEntryChecked(1, true);
    // Inserting at index 1 moves the current entry and its check from 1 to 2. An index past the
    // end, such as 99, appends.
    ASSERT_TRUE(menu->addEntry("new", 1)); // before the current entry and its check
    EXPECT_EQ(text(menu, 1), "new");
    EXPECT_EQ(menu->getCurrentEntry(), 2);
    EXPECT_TRUE(menu->isEntryChecked(2));
    ASSERT_TRUE(menu->addEntry("end", 99));
    EXPECT_EQ(text(menu, 4), "end");
    // Matching is exact and case-sensitive, and a null text finds nothing.
    EXPECT_EQ(menu->findEntry("c"), 3);
    EXPECT_EQ(menu->findEntry("C"), -1);
    EXPECT_EQ(menu->findEntry(nullptr), -1);

    // Removing an entry before the current one moves the current entry and its check back by one.
    // With four entries left, both 4 and -1 are out of range.
    EXPECT_TRUE(menu->removeEntry(0));
    EXPECT_EQ(menu->getCurrentEntry(), 1);
    EXPECT_TRUE(menu->isEntryChecked(1));
    EXPECT_FALSE(menu->removeEntry(4));
    EXPECT_FALSE(menu->removeEntry(-1));
    while (menu->entryCount() > 0) {
        menu->removeEntry(0);
    }
    EXPECT_EQ(menu->getCurrentEntry(), -1);

    // Accessors outside the range change nothing.
    EXPECT_EQ(text(menu, 0), "untouched");
    EXPECT_FALSE(menu->setEntryText(0, "x"));
    EXPECT_FALSE(menu->setEntryChecked(0, true));
    EXPECT_FALSE(menu->checkEntryAlone(0));
}

// The 300 characters are cut to 255, and a null text adds an empty entry instead of failing.
// setEntryText cuts in the same way.
TEST_F(ChoiceMenu, TextsAreCutAt255CharactersAndNullBecomesEmpty) {
    const std::string longText(300, 'x');
    add(menu, {longText.c_str(), nullptr});
    EXPECT_EQ(text(menu, 0), std::string(255, 'x'));
    EXPECT_EQ(text(menu, 1), "");
    menu->setEntryText(1, longText.c_str());
    EXPECT_EQ(text(menu, 1).size(), 255u);
}

// The refused sub-menu is not retained, so it keeps only the reference it was made with.
TEST_F(ChoiceMenu, AMenuHoldsAtMost1024Entries) {
    for (int i = 0; i < kMenuMaxEntries; ++i) {
        ASSERT_TRUE(menu->addEntry("e"));
    }
    CChoiceMenu* sub = make(0);
    EXPECT_FALSE(menu->addEntry("one too many"));
    EXPECT_FALSE(menu->addSubMenu(sub, "one too many"));
    EXPECT_EQ(sub->referenceCount(), 1);
    sub->release();
    EXPECT_EQ(menu->entryCount(), kMenuMaxEntries);
}

// A null sub-menu, a null text and the menu itself are all refused. Only the accepted link adds a
// reference, and removeAllEntries drops that reference along with the link.
TEST_F(ChoiceMenu, SubMenusAreRetainedAndReleasedWithTheEntries) {
    CChoiceMenu* sub = make(0);
    EXPECT_FALSE(menu->addSubMenu(nullptr, "x"));
    EXPECT_FALSE(menu->addSubMenu(sub, nullptr));
    EXPECT_FALSE(menu->addSubMenu(menu, "itself"));
    EXPECT_TRUE(menu->addSubMenu(sub, "Sub"));
    EXPECT_EQ(sub->referenceCount(), 2);
    EXPECT_EQ(menu->getCurrentEntry(), -1) << "adding a sub-menu leaves the current entry";
    menu->removeAllEntries();
    EXPECT_EQ(sub->referenceCount(), 1);
    EXPECT_EQ(menu->subMenuCount(), 0);
    sub->release();
}

// Removing First releases it, and Second still shows its own items. With two top entries left,
// Second's item is numbered 2.
TEST_F(ChoiceMenu, RemovingASubMenuEntryKeepsTheOtherEntriesOnTheirOwnSubMenus) {
    CChoiceMenu* first = make(0);
    CChoiceMenu* second = make(0);
    add(first, {"from first"});
    add(second, {"from second"});
    add(menu, {"a"});
    menu->addSubMenu(first, "First");
    menu->addSubMenu(second, "Second");
    menu->removeEntry(1);
    EXPECT_EQ(first->referenceCount(), 1);
    rightClick({30, 20});
    EXPECT_EQ(lastShown(), "a 0, Second [from second 2]");
    first->release();
    second->release();
}

// The top listener hears of the sub-menu, with a canvas to draw on. Index 1 becomes the sub-menu's
// value and current entry, while the top menu's entry and the sub-menu's own listener are left
// alone.
TEST_F(ChoiceMenu, ChoosingInASubMenuSetsThatMenuAndTellsTheTopMenusListener) {
    struct CListener : CValueListener {
        void onValueChanged(CCanvas* canvas, CValueControl* control) override {
            heard.push_back(control);
            hadCanvas = canvas != nullptr;
        }
        std::vector<CValueControl*> heard;
        bool hadCanvas = false;
    } listener;
    frame->removeView(menu, true);
    menu = make(0, &listener);
    frame->addView(menu);
    CRecordingEditor other; // the sub-menu's own listener must not hear of it
    CChoiceMenu* sub = make(0, &other);
    add(sub, {"x", "y"});
    add(menu, {"a", "b"});
    menu->addSubMenu(sub, "Sub");
    sub->release();

    // Choices are queued as a path of entry texts, here y inside Sub.
    platform.queueMenuChoice("Sub/y");
    rightClick({30, 20});
    ASSERT_EQ(listener.heard.size(), 1u);
    EXPECT_EQ(listener.heard[0], sub);
    EXPECT_TRUE(listener.hadCanvas);
    EXPECT_EQ(sub->getValue(), 1.0f);
    EXPECT_EQ(sub->getCurrentEntry(), 1);
    EXPECT_EQ(menu->getCurrentEntry(), 0) << "the top menu keeps its entry";
    EXPECT_TRUE(other.values.empty());

    // The same entry chosen again is reported again.
    platform.queueMenuChoice("Sub/y");
    rightClick({30, 20});
    EXPECT_EQ(listener.heard.size(), 2u);
}

// Numbering is depth-first. The top menu's three entries take 0 to 2, Outer's o1 and Inner take 3
// and 4, and Inner's deep takes 5. Only then does After's z take 6, because Outer was linked
// first.
TEST_F(ChoiceMenu, NestedSubMenusAreNumberedDepthFirstInTheOrderTheyAreBuilt) {
    CChoiceMenu* outer = make(0);
    CChoiceMenu* inner = make(0);
    CChoiceMenu* after = make(0);
    add(inner, {"deep"});
    add(outer, {"o1"});
    outer->addSubMenu(inner, "Inner");
    add(after, {"z"});
    add(menu, {"a"});
    menu->addSubMenu(outer, "Outer");
    menu->addSubMenu(after, "After");
    rightClick({30, 20});
    EXPECT_EQ(lastShown(), "a 0, Outer [o1 3, Inner [deep 5]], After [z 6]");
    platform.queueMenuCommand(5);
    rightClick({30, 20});
    EXPECT_EQ(menu->getLastChosenMenu(), inner);
    EXPECT_EQ(menu->getLastChosenIndex(), 0);
    platform.queueMenuCommand(6);
    rightClick({30, 20});
    EXPECT_EQ(menu->getLastChosenMenu(), after);
    for (CChoiceMenu* m : {outer, inner, after}) {
        m->release();
    }
}

// a and b retain each other. The test checks only that a deep command resolves to some menu and
// that every platform menu is destroyed afterwards.
TEST_F(ChoiceMenu, MenusThatContainEachOtherStillOpenAndClose) {
    CChoiceMenu* a = make(0);
    CChoiceMenu* b = make(0);
    add(a, {"in a"});
    add(b, {"in b"});
    a->addSubMenu(b, "B");
    b->addSubMenu(a, "A");
    add(menu, {"top"});
    menu->addSubMenu(a, "A");
    platform.queueMenuCommand(20); // a few levels down
    rightClick({30, 20});
    EXPECT_NE(menu->getLastChosenMenu(), nullptr);
    EXPECT_EQ(platform.liveMenus(), 0);
    // Break the cycle so both can go.
    a->removeAllEntries();
    a->release();
    b->release();
}

// By default the menu opens under the control's bottom-left corner, (20, 135), converted to screen
// coordinates, and tracks the right button. The click point is still recorded. kMenuAtClick opens
// the menu at the click instead.
TEST_F(ChoiceMenu, ARightClickOpensTheMenuAtTheClickOrUnderTheControl) {
    add(menu, {"a"});
    rightClick({30, 20});
    ASSERT_EQ(platform.shownMenus().size(), 1u);
    EXPECT_EQ(platform.shownMenus()[0].where, screen(20, 135)) << "under the control";
    EXPECT_EQ(platform.shownMenus()[0].trackingButton, kPlatformRight);
    EXPECT_EQ(platform.shownMenus()[0].owner, window);
    EXPECT_EQ(menu->getClickPosition(), CPosition(30, 20));
    EXPECT_EQ(frame->getFocusView(), nullptr) << "the focus goes when the menu closes";

    menu->setStyle(kDisplayNoDraw | kMenuAtClick);
    rightClick({140, 100});
    EXPECT_EQ(platform.shownMenus()[1].where, screen(140, 100));
}

// Neither click opens a menu, but the control records the last click's buttons, here the middle
// one.
TEST_F(ChoiceMenu, LeftAndMiddleClicksDoNotOpenTheMenu) {
    add(menu, {"a"});
    platform.click(window, {30, 20}, 1);
    platform.click(window, {30, 20}, 2);
    EXPECT_TRUE(platform.shownMenus().empty());
    EXPECT_EQ(menu->getLastButtons(), kMiddleButton);
}

// SetUp is run again after changing the platform setting, so the frame and menu are rebuilt under
// it; the last rebuild restores the normal setting. While swapped, button 3 does nothing and
// button 1 opens the menu, still tracked as the right button.
TEST_F(ChoiceMenu, WithSwappedButtonsThePhysicalLeftButtonOpensIt) {
    delete frame;
    platform.setButtonsSwapped(true);
    SetUp();
    add(menu, {"a"});
    platform.click(window, {30, 20}, 3);
    EXPECT_TRUE(platform.shownMenus().empty());
    platform.click(window, {30, 20}, 1);
    ASSERT_EQ(platform.shownMenus().size(), 1u);
    EXPECT_EQ(platform.shownMenus()[0].trackingButton, kPlatformRight);
    delete frame;
    platform.setButtonsSwapped(false);
    SetUp();
}

// With two entries, command 2 matches nothing, and neither do 70000 or -5. Like a cancel, none of
// them reaches the listener, moves the current entry or records a chosen menu.
TEST_F(ChoiceMenu, CancellingOrAnUnknownCommandChangesNothingAndTellsNobody) {
    add(menu, {"a", "b"});
    menu->setCurrentEntry(1);
    platform.queueMenuCancel();
    rightClick({30, 20});
    for (int32_t command : {2, 70000, -5}) {
        platform.queueMenuCommand(command);
        rightClick({30, 20});
    }
    EXPECT_TRUE(editor.values.empty());
    EXPECT_EQ(menu->getCurrentEntry(), 1);
    EXPECT_EQ(menu->getLastChosenMenu(), nullptr);
}

TEST_F(ChoiceMenu, ASecondViewWithTheFocusLosesItBeforeTheMenuOpens) {
    add(menu, {"a"});
    CProbeView* focused = new CProbeView(CRectangle{200, 0, 250, 50}, &journal, "other");
    frame->addView(focused);
    frame->setFocusView(focused);
    rightClick({30, 20});
    EXPECT_EQ(journal, (std::vector<std::string>{"other loseFocus"}));
    EXPECT_EQ(platform.shownMenus().size(), 1u);
}

// Values are truncated to an entry index, so 1.9 gives 1 and -0.5 gives 0. 3.0, -1.0, 1e30 and NaN
// fall outside the three entries and leave the previous entry current.
TEST_F(ChoiceMenu, SetValueMakesAnEntryCurrentAndIgnoresValuesOutOfRange) {
    add(menu, {"a", "b", "c"});
    const struct {
        float value;
        int32_t current;
    } cases[] = {{2.0f, 2}, {1.9f, 1}, {3.0f, 1}, {-0.5f, 0}, {-1.0f, 0}, {1e30f, 0}};
    for (const auto& c : cases) {
        menu->setValue(c.value);
        EXPECT_EQ(menu->getCurrentEntry(), c.current) << c.value;
    }
    menu->setValue(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(menu->getCurrentEntry(), 0);
}

// The menu holds its own reference to the pressed picture, so one remains after the creator's
// release. The picture is drawn while the menu is open, and afterwards the control is left dirty
// so that the normal look is drawn again.
TEST_F(ChoiceMenu, APressedPictureIsShownWhileOpenAndTheNormalLookComesBack) {
    CPicture* pressed = new CPicture(2);
    CChoiceMenu* withPicture =
        new CChoiceMenu(CRectangle{200, 100, 240, 140}, &editor, 1, nullptr, pressed, 0);
    pressed->release();
    EXPECT_EQ(pressed->referenceCount(), 1);
    frame->addView(withPicture);
    add(withPicture, {"a"});
    platform.paint(window);
    withPicture->setDirty(false);
    platform.queueMenuCancel();
    rightClick({210, 110});
    EXPECT_NE(pixel(220, 120), 0u) << "the pressed picture was drawn";
    EXPECT_TRUE(withPicture->isDirty()) << "marked for the normal look";
    frame->removeView(withPicture, true);
}

} // namespace
