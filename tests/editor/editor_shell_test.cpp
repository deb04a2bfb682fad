#include "editor/segment_switch.h"
#include "editor/text_displays.h"
#include "editor_fixture.h"
#include "toolkit/dial.h"

#include <set>

// The editor's life as the host drives it: the rectangle, open and close in any order, keys,
// the wheel and idle while closed, the knob mode and the throttled idle of mouse tracking.
namespace {

using EditorShell = CEditorFixture;

TEST_F(EditorShell, RectangleIsKnownBeforeTheFirstOpen) {
    ERect* rect = nullptr;
    EXPECT_EQ(editor->getRect(&rect), 1);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->top, 0);
    EXPECT_EQ(rect->left, 0);
    EXPECT_EQ(rect->bottom, 311);
    EXPECT_EQ(rect->right, 851);
    EXPECT_NE(instrument->getAeffect()->flags & effFlagsHasEditor, 0);
}

TEST_F(EditorShell, ClosedEditorAnswersNotHandledAndIgnoresParameters) {
    VstKeyCode key{'a', 0, 0};
    EXPECT_EQ(editor->onKeyDown(key), -1);
    EXPECT_EQ(editor->onKeyUp(key), -1);
    EXPECT_FALSE(editor->onWheel(1.0f));
    editor->idle();
    editor->draw(CRectangle{0, 0, 10, 10});
    editor->close();
    editor->close();
    EXPECT_FALSE(editor->isOpen());

    // Changes made while closed show once the window opens, because open reads every value.
    instrument->setParameter(kParamWarp, 0.125f);
    openEditor();
    EXPECT_FLOAT_EQ(editor->binding(kParamWarp).control->getValue(), 0.125f);
    EXPECT_EQ(displayText(kParamWarp), instrumentText(kParamWarp));
}

TEST_F(EditorShell, OpenAndCloseInAnyOrder) {
    openEditor();
    // A second open without a close replaces the window.
    ASSERT_EQ(editor->open(&fakeParent), 1);
    EXPECT_EQ(platform.windows().size(), 1u);
    window = platform.windows().back();
    platform.paint(window);
    click(controlCentre(kParamQuality));
    EXPECT_EQ(callsOf(audioMasterAutomate).size(), 1u);

    editor->close();
    editor->close();
    EXPECT_TRUE(platform.windows().empty());
    VstKeyCode key{0, kVirtualKeyUp, 0};
    EXPECT_EQ(editor->onKeyDown(key), -1);
    editor->idle();
    instrument->setParameter(kParamMix, 0.2f);
    editor->idle();

    // Open again: a complete new screen.
    openEditor();
    EXPECT_FLOAT_EQ(editor->binding(kParamMix).control->getValue(), 0.2f);
}

TEST_F(EditorShell, WindowThatCannotBeMadeLeavesTheEditorClosed) {
    EXPECT_EQ(editor->open(nullptr), 0);
    EXPECT_FALSE(editor->isOpen());
    editor->idle();
    instrument->setParameter(kParamMix, 0.2f);
    VstKeyCode key{'a', 0, 0};
    EXPECT_EQ(editor->onKeyDown(key), -1);
    openEditor();
    EXPECT_TRUE(editor->isOpen());
}

TEST_F(EditorShell, ManyOpensAndClosesLeaveNothingBehind) {
    // The sanitized build's leak checker sees anything a cycle leaves behind.
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(editor->open(&fakeParent), 1);
        platform.paint(platform.windows().back());
        instrument->setParameter(i % kNumParams, 0.5f);
        editor->idle();
        editor->close();
    }
    EXPECT_TRUE(platform.windows().empty());
    EXPECT_EQ(CFrameWindow::windowClassUsers(), 0);
}

TEST_F(EditorShell, KeysReachTheFocusedDial) {
    openEditor();
    // The knob mode is process-wide and read by the dials through their frame window.
    EXPECT_EQ(editor->setKnobMode(kKnobModeLinear), 1);
    EXPECT_EQ(editor->getFrame()->getKnobMode(), kKnobModeLinear);
    VstKeyCode key{0, kVirtualKeyUp, 0};
    editor->getFrame()->setFocusView(editor->binding(kParamWarp).control);
    const float before = instrument->getParameter(kParamWarp);
    EXPECT_NE(editor->onKeyDown(key), -1);
    EXPECT_GT(instrument->getParameter(kParamWarp), before);
}

TEST_F(EditorShell, ThrottledIdleWorksAboutEveryFiftyMilliseconds) {
    openEditor();
    const auto hostIdles = [this] { return callsOf(audioMasterIdle).size(); };
    // The first call is due at once: idle work, then the next time is 100 ms on.
    const uint32_t start = platform.getTickCount();
    editor->throttledIdle();
    EXPECT_EQ(hostIdles(), 1u);
    const uint32_t due = editor->getNextIdleTime();
    EXPECT_EQ(due, start + 100);

    // 60 ms before it is due: a 4 ms sleep and nothing else.
    platform.advanceTime(due - 60 - platform.getTickCount());
    editor->throttledIdle();
    EXPECT_EQ(platform.getTickCount(), due - 56);
    EXPECT_EQ(hostIdles(), 1u);
    EXPECT_EQ(editor->getNextIdleTime(), due);

    // 40 ms before: the sleep, then the work, and the next time moves to T + 64.
    platform.advanceTime(due - 40 - platform.getTickCount());
    editor->throttledIdle();
    EXPECT_EQ(hostIdles(), 2u);
    EXPECT_EQ(editor->getNextIdleTime(), due + 64);
}

TEST_F(EditorShell, HostIdleCallbackCannotReenterTheEditorIdle) {
    openEditor();
    CValueControl* mix = editor->binding(kParamMix).control;
    float seenInside = -1.0f;
    onHostIdle = [&] {
        // The host changes a parameter and idles the editor from inside its idle callback.
        instrument->setParameter(kParamMix, 0.9f);
        editor->idle();
        seenInside = mix->getValue();
    };
    const float before = mix->getValue();
    editor->throttledIdle();
    EXPECT_FLOAT_EQ(seenInside, before);
    onHostIdle = nullptr;
    editor->idle();
    EXPECT_FLOAT_EQ(mix->getValue(), 0.9f);
}

} // namespace
