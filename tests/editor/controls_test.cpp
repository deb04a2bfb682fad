#include "editor/editor_colours.h"
#include "editor/flat_slider.h"
#include "editor/group_panel.h"
#include "editor/segment_switch.h"
#include "editor/text_displays.h"
#include "tests/toolkit/toolkit_fixture.h"

#include <string>

// The editor's own controls on a plain frame window: the window sits at (100, 50) on the fake
// screen, and every control here is a top-level view, so its size rectangle is in window
// coordinates.
namespace {

constexpr int32_t kTag = 34;

CColour pixelAt(CPlatformWindow* window, int x, int y) {
    return CColour::fromPlatform(static_cast<CHeadlessWindow*>(window)->pixels().get(x, y));
}

// ---- Flat slider -------------------------------------------------------------------------

// The "Mix" fader: vertical, centred, 14 x 120 at (20, 30).
class FlatSlider : public CToolkitFixture {
protected:
    void SetUp() override {
        CToolkitFixture::SetUp();
        slider = CFlatSlider::makeVertical(CRectangle{20, 30, 34, 150}, &editor, kTag, colourBlue,
                                           colourGold, kSliderCentred);
        frame->addView(slider);
    }
    // The rows of the slider's middle column that show the bar colour.
    std::string barRows() {
        platform.paint(window);
        std::string rows;
        int first = -1;
        for (int y = 0; y <= 120; ++y) {
            const bool bar = y < 120 && pixelAt(window, 20 + 6, 30 + y) == colourGold;
            if (bar && first < 0) {
                first = y;
            } else if (!bar && first >= 0) {
                rows +=
                    (rows.empty() ? "" : ",") + std::to_string(first) + "-" + std::to_string(y - 1);
                first = -1;
            }
        }
        return rows;
    }
    CPosition at(int x, int y) const { return CPosition{20 + x, 30 + y}; }

    CFlatSlider* slider = nullptr;
};

TEST_F(FlatSlider, CentredBarGrowsFromTheMiddleRow) {
    struct SCase {
        float value;
        const char* rows;
    };
    const SCase cases[] = {
        {0.5f, "59-59"},  // a single line across the middle
        {1.0f, "2-59"},   // the upper half
        {0.0f, "59-117"}, // the lower half
        {0.75f, "30-59"}, // upward from the middle
        {0.25f, "59-88"}, // downward from the middle
    };
    for (const SCase& c : cases) {
        slider->setValue(c.value);
        EXPECT_EQ(barRows(), c.rows) << "value " << c.value;
    }
    // The middle line spans the bar's width, x 2 to 11, and nothing beside it.
    slider->setValue(0.5f);
    barRows();
    EXPECT_EQ(pixelAt(window, 20 + 2, 30 + 59), colourGold);
    EXPECT_EQ(pixelAt(window, 20 + 11, 30 + 59), colourGold);
    EXPECT_EQ(pixelAt(window, 20 + 1, 30 + 59), colourBlue);
    EXPECT_EQ(pixelAt(window, 20 + 12, 30 + 59), colourBlue);
}

TEST_F(FlatSlider, TopAnchoredBarLeavesOneLineAtZero) {
    frame->removeView(slider, true);
    slider = CFlatSlider::makeVertical(CRectangle{20, 30, 34, 150}, &editor, kTag, colourBlue,
                                       colourGold, 0);
    frame->addView(slider);
    slider->setValue(0.0f);
    EXPECT_EQ(barRows(), "2-2");
    slider->setValue(1.0f);
    EXPECT_EQ(barRows(), "2-117");
}

TEST_F(FlatSlider, PlainDragFollowsThePointerAndClamps) {
    struct SCase {
        int y;
        float value;
    };
    const SCase cases[] = {
        {2, 1.0f},   // top of the bar area
        {118, 0.0f}, // bottom of the bar area
        {60, 0.5f},  // middle
        {-20, 1.0f}, // above the slider: clamped
        {140, 0.0f}, // below the slider: clamped
    };
    for (const SCase& c : cases) {
        editor.log.clear();
        slider->setValue(0.3f);
        platform.queuePointerInWindow(window, at(7, c.y), kPlatformLeft);
        platform.queuePointerInWindow(window, at(7, c.y), 0);
        platform.click(window, at(7, 90));
        EXPECT_FLOAT_EQ(slider->getValue(), c.value) << "y " << c.y;
        ASSERT_GE(editor.log.size(), 2u);
        EXPECT_EQ(editor.log.front(), "begin 34");
        EXPECT_EQ(editor.log.back(), "end 34");
    }
    // A plain click jumps to the pressed point at once.
    platform.click(window, at(7, 2));
    EXPECT_FLOAT_EQ(slider->getValue(), 1.0f);
}

TEST_F(FlatSlider, ModifiedClicksResetNudgeOrDoNothing) {
    // Control + left: the default value, no edit bracket.
    slider->setValue(0.9f);
    platform.click(window, at(7, 100), 1, kPlatformControl);
    EXPECT_FLOAT_EQ(slider->getValue(), 0.5f);
    EXPECT_EQ(editor.log, std::vector<std::string>{"value"});

    // Shift + right: one small step towards the pointer, unclamped.
    editor.log.clear();
    slider->setValue(0.5f);
    platform.click(window, at(7, 2), 3, kPlatformShift);
    EXPECT_FLOAT_EQ(slider->getValue(), 0.5f + 0.000025f);
    slider->setValue(0.0f);
    platform.click(window, at(7, 118), 3, kPlatformShift);
    EXPECT_FLOAT_EQ(slider->getValue(), -0.000025f);

    // The right button alone does nothing.
    editor.log.clear();
    platform.click(window, at(7, 2), 3);
    EXPECT_FLOAT_EQ(slider->getValue(), -0.000025f);
    EXPECT_TRUE(editor.log.empty());
}

TEST_F(FlatSlider, FineDragCreepsTowardsThePointer) {
    slider->setValue(0.5f);
    // Three passes with the button held, then released.
    for (int i = 0; i < 2; ++i) {
        platform.queuePointerInWindow(window, at(7, 2), kPlatformLeft | kPlatformShift);
    }
    platform.queuePointerInWindow(window, at(7, 2), kPlatformShift);
    platform.click(window, at(7, 2), 1, kPlatformShift);
    EXPECT_NEAR(slider->getValue(), 0.5f + 3 * 0.00025f, 1e-6f);
    EXPECT_EQ(editor.log.front(), "begin 34");
    EXPECT_EQ(editor.log.back(), "end 34");
}

TEST_F(FlatSlider, WheelStepsAndShiftMakesThemFine) {
    slider->setValue(0.5f);
    platform.setPointer(CPosition{100 + 27, 50 + 90}, 0);
    platform.wheel(window, at(7, 60), 1.0f);
    EXPECT_FLOAT_EQ(slider->getValue(), 0.6f);
    platform.setPointer(CPosition{100 + 27, 50 + 90}, kPlatformShift);
    platform.wheel(window, at(7, 60), 1.0f);
    EXPECT_FLOAT_EQ(slider->getValue(), 0.601f);
    slider->setMouseEnabled(false);
    EXPECT_FALSE(slider->onWheel(nullptr, at(7, 60), 1.0f));
}

// ---- Segment switch ----------------------------------------------------------------------

CSegmentSwitch* makeSwitch(CValueListener* listener, const CRectangle& size,
                           const std::vector<const char*>& texts, int32_t orientation) {
    CSegmentSwitch* s = new CSegmentSwitch(size, listener, kTag, texts[0], texts[0], colourBlue,
                                           colourGold, colourBlue, colourLightBlue, 0, orientation);
    for (size_t i = 1; i < texts.size(); ++i) {
        s->addSegment(texts[i], texts[i]);
    }
    return s;
}

class SegmentSwitch : public CToolkitFixture {};

TEST_F(SegmentSwitch, TwoStackedSegmentsSplitTheRowsAndTheMiddlePressPicksTheUpper) {
    // The "Polarity" switch: 38 x 26 with its top at T = 40.
    CSegmentSwitch* s =
        makeSwitch(&editor, CRectangle{30, 40, 68, 66}, {"- ive", "+ ive"}, kSegmentsStacked);
    frame->addView(s);
    EXPECT_EQ(s->fillRect(0), (CRectangle{30, 41, 68, 52}));
    EXPECT_EQ(s->fillRect(1), (CRectangle{30, 54, 68, 65}));

    platform.click(window, CPosition{50, 40 + 13});
    EXPECT_FLOAT_EQ(s->getValue(), 0.5f);
    EXPECT_EQ(s->selectedSegment(), 0);
    EXPECT_EQ(editor.log, std::vector<std::string>{"value"}); // no edit bracket

    s->setValue(1.0f);
    EXPECT_EQ(s->selectedSegment(), 1);
    s->setValue(0.0f);
    EXPECT_EQ(s->selectedSegment(), 0);

    // A press below the switch's rows clamps to 1.
    platform.click(window, CPosition{50, 66});
    EXPECT_FLOAT_EQ(s->getValue(), 1.0f);
}

TEST_F(SegmentSwitch, ThreeStackedSegmentsChangeJustAboveTheThirds) {
    CSegmentSwitch* s = makeSwitch(&editor, CRectangle{0, 0, 38, 39}, {"A > B", "B > A", "Output"},
                                   kSegmentsStacked);
    frame->addView(s);
    struct SCase {
        float value;
        int32_t segment;
    };
    const SCase cases[] = {{0.0f, 0},    {0.3334f, 0}, {0.3336f, 1}, {0.5f, 1},
                           {0.6667f, 1}, {0.6669f, 2}, {1.0f, 2}};
    for (const SCase& c : cases) {
        s->setValue(c.value);
        EXPECT_EQ(s->selectedSegment(), c.segment) << "value " << c.value;
    }
}

TEST_F(SegmentSwitch, SelectedSegmentIsDrawnInTheSelectedColours) {
    CSegmentSwitch* s =
        makeSwitch(&editor, CRectangle{10, 10, 110, 30}, {"one", "two"}, kSegmentsSideBySide);
    frame->addView(s);
    s->setValue(1.0f);
    platform.paint(window);
    // The texts differ only in colour: gold appears in the right half only.
    int goldLeft = 0;
    int goldRight = 0;
    for (int y = 11; y < 30; ++y) {
        for (int x = 11; x < 110; ++x) {
            const CColour c = pixelAt(window, x, y);
            if (c.red > 150 && c.blue < 120) {
                (x < 60 ? goldLeft : goldRight)++;
            }
        }
    }
    EXPECT_EQ(goldLeft, 0);
    EXPECT_GT(goldRight, 0);
    // Side by side, the value is the fraction along x.
    platform.click(window, CPosition{35, 20});
    EXPECT_FLOAT_EQ(s->getValue(), 0.25f);
    EXPECT_EQ(s->selectedSegment(), 0);
}

TEST_F(SegmentSwitch, TenSegmentsAtMostAndDisabledSwitchesIgnorePresses) {
    CSegmentSwitch* s = makeSwitch(&editor, CRectangle{0, 0, 100, 20}, {"0"}, kSegmentsSideBySide);
    frame->addView(s);
    for (int i = 0; i < 12; ++i) {
        s->addSegment("x", "x");
    }
    EXPECT_EQ(s->segmentCount(), 10);
    s->setMouseEnabled(false);
    s->onMouseDown(nullptr, CPosition{90, 10});
    EXPECT_FLOAT_EQ(s->getValue(), 0.0f);
}

// ---- Labels and displays -----------------------------------------------------------------

TEST(TextLabel, DroppedFilesAreSummarisedOtherDropsLeaveTheText) {
    CTextLabel label(CRectangle{10, 0, 60, 12}, "Volume");
    const char* files[] = {"/music/a.tun", "/music/b.tun", "/music/c.tun"};
    const char* texts[] = {"hello"};

    EXPECT_TRUE(label.onDrop(texts, 1, kDropText, CPosition{25, 5}));
    EXPECT_STREQ(label.getText(), "Volume");
    EXPECT_TRUE(label.onDrop(files, 0, kDropFiles, CPosition{25, 5}));
    EXPECT_STREQ(label.getText(), "Volume");

    label.setDirty(false);
    EXPECT_TRUE(label.onDrop(files, 3, kDropFiles, CPosition{25, 5}));
    EXPECT_STREQ(label.getText(), "3 : /music/a.tun at 15");
    EXPECT_TRUE(label.isDirty());

    // A first path longer than the text buffer is cut; the count and the start stay.
    const std::string longPath = "/" + std::string(1022, 'p');
    const char* longItems[] = {longPath.c_str()};
    EXPECT_TRUE(label.onDrop(longItems, 1, kDropFiles, CPosition{10, 0}));
    EXPECT_EQ(std::string(label.getText()).substr(0, 6), "1 : /p");
    EXPECT_EQ(std::string(label.getText()).size(), size_t(kDisplayTextSize - 1));
}

TEST(ParamTextDisplay, ShowsDashesUntilWritten) {
    CParamTextDisplay display(CRectangle{0, 0, 50, 12});
    EXPECT_STREQ(display.getText(), "---");
    std::snprintf(display.textBuffer(), kDisplayTextSize, "%s", "0.5000");
    EXPECT_STREQ(display.getText(), "0.5000");
}

// ---- Group panel -------------------------------------------------------------------------

class GroupPanel : public CToolkitFixture {
protected:
    // A 120 x 100 group at (10, 10); answers a pixel in group coordinates after a paint.
    void makeGroup(int32_t radius) {
        frame->addView(new CGroupPanel(CRectangle{10, 10, 130, 110}, frame, colourGrey,
                                       colourLightBlue, colourLightGrey, radius, "Main",
                                       colourBlue));
        platform.paint(window);
    }
    CColour at(int x, int y) { return pixelAt(window, 10 + x, 10 + y); }
};

TEST_F(GroupPanel, RoundedPlateWithTitleTab) {
    makeGroup(14);
    EXPECT_EQ(at(0, 7), colourGrey);        // outside the rounded corner
    EXPECT_EQ(at(119, 99), colourGrey);     // outside the lower right corner
    EXPECT_EQ(at(100, 5), colourGrey);      // above the plate, beside the tab
    EXPECT_EQ(at(100, 8), colourLightGrey); // top border
    EXPECT_EQ(at(60, 98), colourLightGrey); // bottom border
    EXPECT_EQ(at(1, 50), colourLightGrey);  // left border
    EXPECT_EQ(at(60, 10), colourLightBlue); // interior
    EXPECT_EQ(at(19, 1), colourLightGrey);  // tab border
    EXPECT_EQ(at(21, 3), colourLightBlue);  // tab inside
    EXPECT_EQ(at(19, 10), colourLightBlue); // the tab opens into the plate
    EXPECT_EQ(at(75, 3), colourGrey);       // right of the tab
    int titlePixels = 0;
    for (int y = 2; y < 13; ++y) {
        for (int x = 23; x < 68; ++x) {
            titlePixels += at(x, y) != colourLightBlue;
        }
    }
    EXPECT_GT(titlePixels, 10);
}

TEST_F(GroupPanel, SmallRadiusGivesAPlainOutlineWithoutTitle) {
    makeGroup(3);
    EXPECT_EQ(at(0, 0), colourLightGrey);
    EXPECT_EQ(at(119, 0), colourLightGrey);
    EXPECT_EQ(at(0, 99), colourLightGrey);
    EXPECT_EQ(at(5, 5), colourGrey);
    EXPECT_EQ(at(19, 1), colourGrey); // no tab
    for (int x = 23; x < 68; ++x) {
        ASSERT_EQ(at(x, 6), colourGrey) << "no title at x " << x;
    }
}

TEST_F(GroupPanel, ChildrenAreDrawnOnThePlate) {
    CGroupPanel* group = new CGroupPanel(CRectangle{10, 10, 130, 110}, frame, colourGrey,
                                         colourLightBlue, colourLightGrey, 14, "Main", colourBlue);
    CTextLabel* label = new CTextLabel(CRectangle{20, 40, 70, 52}, "");
    label->setBackColour(colourGold);
    group->addView(label);
    frame->addView(group);
    platform.paint(window);
    EXPECT_EQ(at(40, 46), colourGold);
    EXPECT_EQ(at(40, 60), colourLightBlue);
}

} // namespace
