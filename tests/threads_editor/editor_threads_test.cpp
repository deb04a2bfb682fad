#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "editor/instrument_editor.h"
#include "instrument/instrument_with_editor.h"
#include "toolkit/platform/headless_platform.h"
#include "toolkit/value_control.h"

// The editor's window lives on the user-interface thread while the host automates every
// parameter from the audio thread between blocks: nothing may be shared without an atomic.
namespace {

intptr_t quietHost(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
    return opcode == audioMasterVersion ? 2400 : 0;
}

TEST(EditorThreads, OpenEditorWhileTheAudioThreadAutomatesAndRenders) {
    CHeadlessPlatform platform;
    CPlatformScope scope(platform);
    CInstrumentWithEditor instrument(quietHost);
    instrument.setSampleRate(44100.0f);
    instrument.resume();
    auto* editor = static_cast<CInstrumentEditor*>(instrument.getEditor());
    int parent = 0;
    ASSERT_EQ(editor->open(&parent), 1);
    CPlatformWindow* window = platform.windows().back();
    platform.paint(window);

    std::atomic<bool> done{false};
    std::atomic<int> blocks{0};
    std::thread audio([&] {
        constexpr int kFrames = 64;
        std::vector<float> in(kFrames, 0.01f), left(kFrames), right(kFrames);
        float* inputs[2] = {in.data(), in.data()};
        float* outputs[2] = {left.data(), right.data()};
        for (int b = 0; !done.load() && b < 4000; ++b) {
            for (int index = 0; index < kNumParams; ++index) {
                instrument.setParameterAutomated(index,
                                                 static_cast<float>((b * 7 + index) % 11) / 10.0f);
            }
            instrument.processReplacing(inputs, outputs, kFrames);
            blocks.store(b + 1);
        }
    });

    // The user-interface thread idles, redraws, and closes and reopens the window meanwhile.
    for (int round = 0; round < 300 && blocks.load() < 400; ++round) {
        editor->idle();
        if (round % 50 == 49) {
            editor->close();
            ASSERT_EQ(editor->open(&parent), 1);
            platform.paint(platform.windows().back());
        }
        std::this_thread::yield();
    }
    done.store(true);
    audio.join();

    // After a last idle the controls show the instrument's final values.
    editor->idle();
    for (int index = 0; index < kNumParams; ++index) {
        EXPECT_FLOAT_EQ(editor->binding(index).control->getValue(), instrument.getParameter(index))
            << index;
    }
    editor->close();
}

} // namespace
