/*
 * Checks popup menu placement and keyboard navigation on a 640 x 480 screen. placeOnScreen and
 * placeBeside are static and are checked on fixed rectangles. A CPopupLevel built from a CMenuTree
 * reports which item the arrow keys reach from the highlighted one, up and down and across
 * columns, and which item lies under a point. An empty menu reaches no item but still has a
 * positive size.
 */
#include <gtest/gtest.h>

#include "toolkit/platform/font.h"
#include "toolkit/platform/x11_popup_level.h"

#include <memory>

namespace {

// Right edge: 600 + 150 passes 640, so x becomes 600 − 150 = 450. A height of 470 fits neither
// below 100 (570 > 480) nor above it, so y is shifted to 480 − 470 = 10.
TEST(PopupLevel, PlacedAtTheCornerFlippedAtTheEdgesShiftedWhenNeitherSideFits) {
    const CPosition screen{640, 480};
    const struct {
        CPosition wanted;
        CPosition size;
        CPosition placed;
    } cases[] = {
        {{100, 100}, {150, 60}, {100, 100}}, // room enough
        {{600, 100}, {150, 60}, {450, 100}}, // right edge: to the left of the corner
        {{100, 450}, {150, 60}, {100, 390}}, // bottom edge: above the corner
        {{600, 450}, {150, 60}, {450, 390}}, // both
        {{100, 100}, {150, 470}, {100, 10}}, // too tall for either side: shifted up
        {{50, 20}, {700, 60}, {0, 20}},      // wider than the screen: at its left edge
        {{-30, -30}, {150, 60}, {0, 0}},     // a corner off the screen
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CPopupLevel::placeOnScreen(c.wanted, c.size.x, c.size.y, screen), c.placed)
            << c.wanted.x << "," << c.wanted.y;
    }
}

TEST(PopupLevel, SubMenusOpenBesideTheirLevelLevelWithTheirItem) {
    const CPosition screen{640, 480};
    const CRectangle level{100, 100, 250, 300};
    const CRectangle item{102, 150, 248, 170};
    // The sub-menu starts just left of the level's right edge, 250.
    EXPECT_EQ(CPopupLevel::placeBeside(item, level, 120, 80, screen), CPosition(249, 148));
    const CRectangle nearRight{500, 100, 630, 300};
    EXPECT_EQ(CPopupLevel::placeBeside(item, nearRight, 120, 80, screen), CPosition(381, 148))
        << "no room to the right: to the left";
    const CRectangle lowItem{102, 460, 248, 478};
    // 460 + 80 passes 480, so y is held at 480 − 80 = 400.
    EXPECT_EQ(CPopupLevel::placeBeside(lowItem, level, 120, 80, screen).y, 400)
        << "kept on the screen";
}

// Item indices follow append order, 0 to 6. The separator, greyed item and title are all skipped,
// so down from a (0) reaches b (4). The column break on c starts a second column with c and d.
TEST(PopupLevel, KeysStepOverSeparatorsGreyedItemsAndTitlesAndMoveBetweenColumns) {
    std::unique_ptr<CPlatformFont> font(CPlatformFont::create(CFontRequest{}));
    CMenuTree menu;
    menu.append("a", 0, 0);
    menu.append("", 1, kMenuItemSeparator);
    menu.append("grey", 2, kMenuItemGreyed);
    menu.append("title", 3, kMenuItemDisabled);
    menu.append("b", 4, 0);
    menu.append("c", 5, kMenuItemColumnBreak);
    menu.append("d", 6, 0);
    CPopupLevel level(menu, font.get());
    // With no highlight, stepping forward starts from the top and stepping back from the bottom.
    EXPECT_EQ(level.nextNavigable(1), 0) << "nothing lit: the first";
    EXPECT_EQ(level.nextNavigable(-1), 6) << "nothing lit: the last";
    level.setHighlighted(0);
    EXPECT_EQ(level.nextNavigable(1), 4);
    level.setHighlighted(6);
    EXPECT_EQ(level.nextNavigable(1), 0) << "wraps round";
    level.setHighlighted(1);
    EXPECT_EQ(level.highlighted(), -1) << "a separator is never lit";

    // Columns: c and d stand to the right of a .. b, c level with a.
    EXPECT_GT(level.itemRect(5).left, level.itemRect(0).left);
    EXPECT_EQ(level.itemRect(5).top, level.itemRect(0).top);
    level.setHighlighted(0);
    EXPECT_EQ(level.besideNavigable(1), 5);
    // a stands in the first column, so there is nothing to its left.
    EXPECT_EQ(level.besideNavigable(-1), -1);
    level.setHighlighted(6);
    EXPECT_EQ(level.besideNavigable(-1), 0);
    EXPECT_EQ(level.itemAt({level.itemRect(6).left + 1, level.itemRect(6).top + 1}), 6);
    // A point outside every item gives −1.
    EXPECT_EQ(level.itemAt({-1, -1}), -1);
}

TEST(PopupLevel, AnEmptyMenuHasNoItemsToReach) {
    CMenuTree menu;
    // A null font and an empty tree are accepted.
    CPopupLevel level(menu, nullptr);
    EXPECT_EQ(level.itemCount(), 0);
    EXPECT_EQ(level.nextNavigable(1), -1);
    EXPECT_GT(level.width(), 0);
    EXPECT_GT(level.height(), 0);
}

} // namespace
