/*
 * Drives drag-and-drop through the receiver that the frame window registers with the headless
 * platform. The platform reports an effect for the offered data and modifier keys. A drop is
 * turned into text or file paths and handed to the views under the mouse. The fixture stacks an
 * accepting view over the left half of a wider refusing one, so a drop on the left shows which
 * view is asked first and a drop on the right reaches only the refusing view.
 */
#include "toolkit/drop_receiver.h"
#include "toolkit_fixture.h"

#include <string>
#include <vector>

namespace {

// A frame window with a refusing view under an accepting one on its left half and the refusing
// one alone on its right half.
class DropReceiver : public CToolkitFixture {
protected:
    // The accepting view is added second, so it sits on top where the two views overlap.
    void SetUp() override {
        CToolkitFixture::SetUp();
        refusing = new CDropCatcher(CRectangle{0, 0, 300, 200}, false);
        accepting = new CDropCatcher(CRectangle{0, 0, 150, 200}, true);
        frame->addView(refusing);
        frame->addView(accepting);
    }
    CDropCatcher* refusing = nullptr;
    CDropCatcher* accepting = nullptr;
};

// The registration holds the receiver's only reference. Deleting the frame revokes it, and frame
// is then set to null.
TEST_F(DropReceiver, TheFrameWindowRegistersOneReceiverHeldByTheRegistration) {
    EXPECT_TRUE(frame->isDropTargetRegistered());
    auto* receiver = dynamic_cast<CDropReceiver*>(platform.dropTargetOf(window));
    ASSERT_NE(receiver, nullptr);
    EXPECT_EQ(receiver->referenceCount(), 1);
    // Revoked with the frame window: the platform holds nothing afterwards (ASan sees a leak
    // or a double release otherwise).
    delete frame;
    frame = nullptr;
    EXPECT_EQ(platform.dropTargetOf(window), nullptr);
}

// Text and files get copy with Control held and move otherwise, Shift included. Any other data
// gets none, both on entering and while moving over the window.
TEST_F(DropReceiver, EffectsFollowTheControlKeyForTextAndFilesAndNoneForOtherData) {
    CHeadlessDragData text = CHeadlessDragData::text("hello");
    CHeadlessDragData files = CHeadlessDragData::files({"/tmp/a"});
    CHeadlessDragData image = CHeadlessDragData::other();
    const struct {
        CHeadlessDragData* data;
        int keys;
        int32_t effect;
    } cases[] = {
        {&text, kPlatformControl, kDropEffectCopy},
        {&text, 0, kDropEffectMove},
        {&text, kPlatformShift, kDropEffectMove},
        {&files, kPlatformControl, kDropEffectCopy},
        {&files, 0, kDropEffectMove},
        {&image, kPlatformControl, kDropEffectNone},
        {&image, 0, kDropEffectNone},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform.dragEnter(window, *c.data, {10, 10}, c.keys), c.effect);
        EXPECT_EQ(platform.dragOver(window, {12, 12}, c.keys), c.effect);
        platform.dragLeave(window);
    }
    // Dropping the image does nothing.
    EXPECT_EQ(platform.dragAndDrop(window, image, {10, 10}), kDropEffectNone);
    EXPECT_EQ(accepting->drops + refusing->drops, 0);
}

// The count for text is its size with the terminator. The position passed on is the mouse
// position.
TEST_F(DropReceiver, TextReachesTheTopmostAcceptingViewWithItsBlockSize) {
    CHeadlessDragData text = CHeadlessDragData::text("some text");
    EXPECT_EQ(platform.dragAndDrop(window, text, {40, 30}, kPlatformControl), kDropEffectCopy);
    EXPECT_EQ(accepting->drops, 1);
    EXPECT_EQ(refusing->drops, 0);
    EXPECT_EQ(accepting->lastType, kDropText);
    EXPECT_EQ(accepting->lastCount, 10) << "nine characters and the terminator";
    EXPECT_EQ(accepting->received, (std::vector<std::string>{"some text"}));
    EXPECT_EQ(accepting->lastPosition, CPosition(40, 30)) << "the mouse, window coordinates";

    // On the right half only the refusing view is there; the drop still succeeds.
    EXPECT_EQ(platform.dragAndDrop(window, text, {200, 30}), kDropEffectCopy);
    EXPECT_EQ(refusing->drops, 1);
    EXPECT_EQ(accepting->drops, 1);
}

// Each shortcut is replaced by its target in place, so the list keeps its order and its count.
TEST_F(DropReceiver, FilesArriveAsPathsWithShortcutsReplacedByTheirTargets) {
    platform.addShortcut("/home/u/link.lnk", "/home/u/REAL~1.TUN");
    CHeadlessDragData files =
        CHeadlessDragData::files({"/home/u/one.tun", "/home/u/link.lnk", "/home/u/three.tun"});
    platform.dragAndDrop(window, files, {20, 20});
    EXPECT_EQ(accepting->lastType, kDropFiles);
    EXPECT_EQ(accepting->lastCount, 3);
    EXPECT_EQ(
        accepting->received,
        (std::vector<std::string>{"/home/u/one.tun", "/home/u/REAL~1.TUN", "/home/u/three.tun"}));
}

// A path of 1023 characters ("/" plus 1022) fits and one of 1024 does not. A left-out path lowers
// the count, here from three to two.
TEST_F(DropReceiver, PathsLongerThan1023CharactersAreLeftOut) {
    const std::string longest = "/" + std::string(1022, 'a');
    const std::string tooLong = "/" + std::string(1023, 'b');
    CHeadlessDragData files = CHeadlessDragData::files({tooLong, longest, "/ok"});
    platform.dragAndDrop(window, files, {20, 20});
    EXPECT_EQ(accepting->lastCount, 2);
    EXPECT_EQ(accepting->received, (std::vector<std::string>{longest, "/ok"}));

    // A shortcut whose target would not fit keeps its own path.
    platform.addShortcut("/short.lnk", tooLong);
    CHeadlessDragData shortcut = CHeadlessDragData::files({"/short.lnk"});
    platform.dragAndDrop(window, shortcut, {20, 20});
    EXPECT_EQ(accepting->received, (std::vector<std::string>{"/short.lnk"}));
}

// An empty list, or one whose only path is too long, produces no effect and no drop.
TEST_F(DropReceiver, AFileListWithNoUsablePathReachesNoView) {
    CHeadlessDragData none = CHeadlessDragData::files({});
    CHeadlessDragData unusable = CHeadlessDragData::files({std::string(2000, 'x')});
    EXPECT_EQ(platform.dragAndDrop(window, none, {20, 20}), kDropEffectNone);
    EXPECT_EQ(platform.dragAndDrop(window, unusable, {20, 20}), kDropEffectNone);
    EXPECT_EQ(accepting->drops, 0);
}

// The data offers both files and text, and the text is used.
TEST_F(DropReceiver, TextIsTakenBeforeFilesWhenBothAreOffered) {
    CHeadlessDragData both = CHeadlessDragData::files({"/a"});
    both.hasText = true;
    both.textBlock = "text";
    platform.dragAndDrop(window, both, {20, 20});
    EXPECT_EQ(accepting->lastType, kDropText);
}

// Any view holding the focus, here the refusing one, keeps the drop from every view.
TEST_F(DropReceiver, ADropWhileAViewHoldsTheFocusReachesNoView) {
    frame->setFocusView(refusing);
    CHeadlessDragData text = CHeadlessDragData::text("x");
    platform.dragAndDrop(window, text, {20, 20});
    EXPECT_EQ(accepting->drops, 0);
}

} // namespace
