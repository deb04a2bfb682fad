#include "editor/editor_colours.h"
#include "editor/flat_slider.h"
#include "editor/group_panel.h"
#include "editor/segment_switch.h"
#include "editor/text_displays.h"
#include "editor_fixture.h"
#include "toolkit/dial.h"

#include <set>

// The open screen: every parameter on one control, values both ways between the controls and
// the instrument, and drops on labels.
namespace {

using EditorScreen = CEditorFixture;

TEST_F(EditorScreen, EveryParameterHasExactlyOneControlShowingItsValue) {
    openEditor();
    std::set<CValueControl*> controls;
    for (int32_t index = 0; index < kNumParams; ++index) {
        const ParamBinding& binding = editor->binding(index);
        ASSERT_NE(binding.control, nullptr) << index;
        ASSERT_NE(binding.label, nullptr) << index;
        EXPECT_TRUE(controls.insert(binding.control).second) << index;
        EXPECT_EQ(binding.control->getTag(), index);
        EXPECT_FLOAT_EQ(binding.control->getValue(), instrument->getParameter(index)) << index;
        const bool isSwitch =
            index == kParamPolarityB || index == kParamFilterPos || index == kParamQuality;
        EXPECT_EQ(binding.display == nullptr, isSwitch) << index;
        if (binding.display) {
            EXPECT_NE(displayText(index), "---") << index;
            EXPECT_EQ(displayText(index), instrumentText(index)) << index;
        }
    }
    // Six groups in the order they are made, each holding its units' views.
    const char* titles[] = {"Main", "LFOs", "String A", "String B", "Filter", "Misc"};
    int32_t views = 0;
    for (int32_t g = 0; g < kNumGroups; ++g) {
        ASSERT_NE(editor->groupPanel(g), nullptr);
        EXPECT_STREQ(editor->groupPanel(g)->getTitle(), titles[g]);
        views += editor->groupPanel(g)->viewCount();
    }
    EXPECT_EQ(views, 35 * 3 + 3 * 2);
}

TEST_F(EditorScreen, ControlsSitWhereTheLayoutPutsThem) {
    openEditor();
    struct SCase {
        const char* label;
        int32_t parameter;
        CPosition windowCorner; // the control's top-left corner in the window
    };
    const SCase cases[] = {
        {"Volume", kParamVolume, {25, 159}},
        {"Attack", kParamAttack, {25, 239}},
        {"Release", kParamRelease, {75, 239}},
        {"Decay", kParamGainA, {155, 39}},
        {"Decay", kParamGainB, {155, 139}},
        {"Coupling", kParamLeakAB, {330, 39}},
        {"Coupling", kParamLeakBA, {430, 139}},
        {"Attack", kParamFilterAttack, {630, 129}},
        {"Decay", kParamFilterDecay, {680, 129}},
        {"Release", kParamFilterRelease, {780, 129}},
        {"Wrp A", kParamLfoWarpAmp, {430, 239}},
        {"Vel > Brt", kParamVelToBright, {780, 239}},
        {"Mix", kParamMix, {517, 49}},
        {"Polarity", kParamPolarityB, {355, 149}},
        {"Flt. Pos.", kParamFilterPos, {555, 52}},
        {"Quality", kParamQuality, {515, 249}},
    };
    for (const SCase& c : cases) {
        const ParamBinding& binding = editor->binding(c.parameter);
        const CRectangle& group = groupOf(c.parameter);
        const CRectangle r = binding.control->sizeRect();
        EXPECT_EQ((CPosition{group.left + r.left, group.top + r.top}), c.windowCorner) << c.label;
        EXPECT_STREQ(binding.label->getText(), c.label);
    }
    // The dials are 40 x 40, the fader 14 x 120.
    EXPECT_EQ(editor->binding(kParamWarp).control->sizeRect().width(), 40);
    EXPECT_EQ(editor->binding(kParamMix).control->sizeRect().height(), 120);
}

TEST_F(EditorScreen, HostAutomationReachesTheControlsAtTheNextIdle) {
    openEditor();
    const ParamBinding& mix = editor->binding(kParamMix);
    const std::string before = displayText(kParamMix);
    instrument->setParameter(kParamMix, 0.75f);
    // Nothing is touched on the setting thread: the views change at the idle.
    EXPECT_NE(mix.control->getValue(), 0.75f);
    EXPECT_EQ(displayText(kParamMix), before);
    editor->idle();
    EXPECT_FLOAT_EQ(mix.control->getValue(), 0.75f);
    EXPECT_EQ(displayText(kParamMix), instrumentText(kParamMix));
    EXPECT_NE(displayText(kParamMix), before);

    // The fader's bar runs upward from its middle row (59) to row 30.
    const CPosition corner = inGroup(kGroupFilter, 17, 29);
    const int x = corner.x + 7;
    EXPECT_EQ(pixel(CPosition{x, corner.y + 30}), colourGold);
    EXPECT_EQ(pixel(CPosition{x, corner.y + 59}), colourGold);
    EXPECT_EQ(pixel(CPosition{x, corner.y + 28}), colourBlue);
    EXPECT_EQ(pixel(CPosition{x, corner.y + 61}), colourBlue);
}

TEST_F(EditorScreen, IndicesOutsideTheParametersAreIgnored) {
    openEditor();
    for (int32_t index : {-1, 38, 40, 1000}) {
        editor->setParameter(index, 0.5f);
    }
    editor->idle();
    for (int32_t index = 0; index < kNumParams; ++index) {
        EXPECT_FLOAT_EQ(editor->binding(index).control->getValue(),
                        instrument->getParameter(index));
    }
}

TEST_F(EditorScreen, DraggingADialEditsItsParameterBetweenBeginAndEnd) {
    openEditor();
    const CPosition centre = controlCentre(kParamWarp);
    const float before = instrument->getParameter(kParamWarp);
    drag(centre, CPosition{centre.x + 30, centre.y - 60});
    const std::vector<SHostCall> edits = [&] {
        std::vector<SHostCall> found;
        for (const SHostCall& call : calls) {
            if (call.opcode == audioMasterBeginEdit || call.opcode == audioMasterAutomate ||
                call.opcode == audioMasterEndEdit) {
                found.push_back(call);
            }
        }
        return found;
    }();
    ASSERT_GE(edits.size(), 3u);
    EXPECT_EQ(edits.front().opcode, audioMasterBeginEdit);
    EXPECT_EQ(edits.back().opcode, audioMasterEndEdit);
    for (const SHostCall& call : edits) {
        EXPECT_EQ(call.index, kParamWarp);
    }
    const float after = instrument->getParameter(kParamWarp);
    EXPECT_NE(after, before);
    EXPECT_FLOAT_EQ(editor->binding(kParamWarp).control->getValue(), after);
    EXPECT_EQ(displayText(kParamWarp), instrumentText(kParamWarp));
}

TEST_F(EditorScreen, LowerHalfOfPolarityPicksPlus) {
    openEditor();
    const CPosition corner = inGroup(kGroupStringB, 215, 39);
    click(CPosition{corner.x + 19, corner.y + 20});
    const std::vector<SHostCall> automated = callsOf(audioMasterAutomate);
    ASSERT_EQ(automated.size(), 1u);
    EXPECT_EQ(automated[0].index, kParamPolarityB);
    EXPECT_GT(automated[0].value, 0.5f);
    EXPECT_TRUE(callsOf(audioMasterBeginEdit).empty()); // one press, no edit bracket
    auto* polarity = static_cast<CSegmentSwitch*>(editor->binding(kParamPolarityB).control);
    EXPECT_EQ(polarity->selectedSegment(), 1);
    EXPECT_FLOAT_EQ(instrument->getParameter(kParamPolarityB), automated[0].value);
}

TEST_F(EditorScreen, ClicksOnTheBackgroundDoNothing) {
    openEditor();
    for (const CPosition& where :
         {CPosition{5, 5}, CPosition{60, 60}, CPosition{495, 200}, CPosition{845, 305}}) {
        click(where);
        rightClick(where);
    }
    EXPECT_TRUE(callsOf(audioMasterAutomate).empty());
    EXPECT_TRUE(callsOf(audioMasterBeginEdit).empty());
}

TEST_F(EditorScreen, FilesDroppedOnALabelAreSummarisedDialsRefuseDrops) {
    openEditor();
    const CTextLabel* label = editor->binding(kParamVolume).label;
    const CPosition labelCorner = inGroup(kGroupMain, 9, 15);
    const CPosition onLabel{labelCorner.x + 15, labelCorner.y + 5};
    EXPECT_EQ(dropFiles({"/tmp/one.tun", "/tmp/two.tun", "/tmp/three.tun"}, onLabel),
              kDropEffectCopy);
    EXPECT_STREQ(label->getText(), "3 : /tmp/one.tun at 15");
    // A text dropped on a dial finds no taker (the drop target reports the data as read
    // whatever the views answer, so the views' answer is asked directly).
    const char* hello[] = {"hello"};
    EXPECT_FALSE(editor->getFrame()->onDrop(hello, 1, kDropText, controlCentre(kParamVolume)));
    const float volume = editor->binding(kParamVolume).control->getValue();
    dropText("hello", controlCentre(kParamVolume));
    EXPECT_FLOAT_EQ(editor->binding(kParamVolume).control->getValue(), volume);
    // A text on a label is taken but changes nothing.
    dropText("hello", onLabel);
    EXPECT_STREQ(label->getText(), "3 : /tmp/one.tun at 15");
    EXPECT_TRUE(callsOf(audioMasterAutomate).empty());
}

} // namespace
