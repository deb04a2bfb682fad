// The voice bank ticks the voices side by side in vector lanes; every instruction set this
// processor has must give, sample for sample and bit for bit, what the voices give ticked one
// after the other.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "engine/random.h"
#include "engine/voice.h"
#include "engine/voice_bank.h"
#include "instrument/instrument.h"
#include "tests/sound/sound_fixture.h"

namespace {

using SMidi = SoundTest::SMidi;

struct SSetting {
    int index;
    float value;
};

struct SBlock {
    std::vector<SMidi> midi;
    int frames;
    float loudness;                // amplitude of the noise at the inputs
    std::vector<SSetting> changes; // parameter changes before the block
};

struct SScenario {
    const char* name;
    int program;
    std::vector<SSetting> settings;
    std::vector<SBlock> blocks;
};

SMidi on(int note, int delta) {
    return {0x90, note, 100, delta};
}

SMidi off(int note, int delta) {
    return {0x80, note, 0, delta};
}

SMidi bend(int value, int delta) {
    return {0xE0, value & 0x7F, (value >> 7) & 0x7F, delta};
}

// Chords with notes at odd offsets, releases, a loud passage that drives the limiters, new
// notes that steal voices, and a pitch-bend sweep.
std::vector<SBlock> performance() {
    std::vector<SBlock> blocks = {
        {{on(45, 0), on(52, 3), on(57, 17), on(60, 100)}, 256, 0.05f, {}},
        {{on(64, 5), on(67, 5), on(69, 200), on(76, 255)}, 256, 0.05f, {}},
        {{}, 512, 0.05f, {}},
        {{}, 256, 0.9f, {}},
        {{off(45, 0), off(60, 31)}, 256, 0.05f, {}},
        {{on(48, 1), on(50, 2), on(72, 130)}, 512, 0.02f, {}},
    };
    for (int i = 0; i < 8; ++i) {
        blocks.push_back({{bend(i * 2047, 0)}, 64, 0.05f, {}});
    }
    blocks.push_back({{bend(8192, 0), off(64, 0), off(67, 0)}, 1024, 0.0f, {}});
    return blocks;
}

// More notes than voices, two notes for one voice in one block, Polyphony lowered while notes
// ring and raised again, all voices freed by controller 126.
std::vector<SBlock> stealing() {
    std::vector<SBlock> blocks;
    for (int i = 0; i < 6; ++i) {
        blocks.push_back(
            {{on(40 + i * 5, i), on(42 + i * 5, 60 + i), on(44 + i * 3, 61 + i)}, 128, 0.05f, {}});
    }
    blocks.push_back({{}, 256, 0.05f, {{kParamPolyphony, 2.0f / 7.0f}}});
    blocks.push_back({{on(90, 0), off(90, 10)}, 256, 0.05f, {}});
    blocks.push_back({{}, 256, 0.05f, {{kParamPolyphony, 1.0f}}});
    blocks.push_back({{{0xB0, 126, 0, 0}}, 256, 0.05f, {}});
    blocks.push_back({{on(61, 7), on(62, 7)}, 512, 0.05f, {}});
    return blocks;
}

class VoiceBankTest : public SoundTest {
protected:
    static std::vector<float> play(const SScenario& s, bool highQuality, CVoiceBank::EPath path) {
        talvir::srand(1);
        CInstrument instrument(nullptr);
        instrument.setSampleRate(44100.0f);
        instrument.setProgram(s.program);
        instrument.setParameter(kParamPolyphony, 1.0f);
        instrument.setParameter(kParamQuality, highQuality ? 1.0f : 0.0f);
        for (const SSetting& setting : s.settings) {
            instrument.setParameter(setting.index, setting.value);
        }
        instrument.voiceBank->setPath(path);
        std::vector<float> out;
        uint32_t noise = 1;
        for (const SBlock& block : s.blocks) {
            for (const SSetting& change : block.changes) {
                instrument.setParameter(change.index, change.value);
            }
            sendMidiTo(instrument, block.midi);
            std::vector<float> a(block.frames), b(block.frames);
            const float scale = block.loudness / 2147483648.0f;
            for (int k = 0; k < block.frames; ++k) {
                noise = noise * 1664525u + 1013904223u;
                a[k] = static_cast<float>(static_cast<int32_t>(noise)) * scale;
                b[k] = -0.5f * a[k];
            }
            std::vector<float> left(block.frames), right(block.frames);
            float* inputs[2] = {a.data(), b.data()};
            float* outputs[2] = {left.data(), right.data()};
            instrument.processReplacing(inputs, outputs, block.frames);
            out.insert(out.end(), left.begin(), left.end());
            out.insert(out.end(), right.begin(), right.end());
        }
        return out;
    }

    // play with the stack pointer moved down by offset bytes (rounded up to 16).
    __attribute__((noinline)) static std::vector<float>
    playAtStackOffset(int offset, const SScenario& s, CVoiceBank::EPath path) {
        volatile char* pad = static_cast<volatile char*>(__builtin_alloca(offset + 1));
        pad[0] = 0;
        return play(s, true, path);
    }

    // Every lane path this processor has against the one-voice path, at both qualities.
    static void expectSameOnEveryPath(const SScenario& s) {
        for (const bool high : {false, true}) {
            const std::vector<float> reference = play(s, high, CVoiceBank::kOneVoice);
            for (int p = CVoiceBank::kSse2; p < CVoiceBank::kNumPaths; ++p) {
                const auto path = static_cast<CVoiceBank::EPath>(p);
                if (!CVoiceBank::pathAvailable(path)) {
                    std::printf("%s lanes: not on this processor\n", CVoiceBank::pathName(path));
                    continue;
                }
                const std::vector<float> lanes = play(s, high, path);
                ASSERT_EQ(lanes.size(), reference.size());
                size_t first = 0;
                while (first < reference.size() &&
                       std::memcmp(&lanes[first], &reference[first], sizeof(float)) == 0) {
                    ++first;
                }
                EXPECT_EQ(first, reference.size())
                    << s.name << ", program " << s.program
                    << (high ? ", quality high, " : ", quality normal, ")
                    << CVoiceBank::pathName(path) << ": "
                    << (first < lanes.size() ? lanes[first] : 0.0f) << " instead of "
                    << (first < reference.size() ? reference[first] : 0.0f);
            }
        }
    }
};

// The fastest lanes unless TALVIR_LANES chose others when the library loaded (the tests run
// with it set too).
TEST_F(VoiceBankTest, InstrumentUsesTheChosenLanes) {
    ASSERT_NE(instrument->voiceBank, nullptr);
    EXPECT_NE(CVoiceBank::bestPath(), CVoiceBank::kOneVoice);
    EXPECT_EQ(CVoiceBank::chosenPath(), CVoiceBank::pathForChoice(std::getenv("TALVIR_LANES")));
    EXPECT_EQ(instrument->voiceBank->getPath(), CVoiceBank::chosenPath());
}

// A choice never runs wider than the processor; anything unknown runs the fastest.
TEST_F(VoiceBankTest, ChoiceOfLanesIsCappedByTheProcessor) {
    const CVoiceBank::EPath best = CVoiceBank::bestPath();
    const struct {
        const char* choice;
        CVoiceBank::EPath wanted;
    } cases[] = {
        {"voice", CVoiceBank::kOneVoice},
        {"sse2", CVoiceBank::kSse2},
        {"avx2", CVoiceBank::kAvx2},
        {"avx512", CVoiceBank::kAvx512},
        {nullptr, best},
        {"", best},
        {"AVX2 ", best},
        {"neon", best},
    };
    for (const auto& c : cases) {
        const CVoiceBank::EPath path = CVoiceBank::pathForChoice(c.choice);
        EXPECT_EQ(path, c.wanted < best ? c.wanted : best) << (c.choice ? c.choice : "(unset)");
        EXPECT_TRUE(CVoiceBank::pathAvailable(path));
    }
}

TEST_F(VoiceBankTest, EveryFactoryPresetSoundsTheSame) {
    for (int program = 0; program < 8; ++program) {
        expectSameOnEveryPath({"factory preset", program, {}, performance()});
    }
}

TEST_F(VoiceBankTest, BodyPlacementsRandomBodiesAndLeakStagesSoundTheSame) {
    const float random = 9.5f / 12.0f;
    const float tRandom = 10.5f / 12.0f;
    const float nRandom = 11.5f / 12.0f;
    const SScenario cases[] = {
        {"body on the output", 0, {{kParamFilterPos, 1.0f}, {kParamLeakAB, 0.5f}}, performance()},
        {"body in the B-to-A leak",
         0,
         {{kParamFilterPos, 0.5f}, {kParamLeakBA, 0.7f}, {kParamLeakAB, 0.4f}},
         performance()},
        {"body in the A-to-B leak",
         0,
         {{kParamFilterPos, 0.0f}, {kParamLeakAB, 0.8f}, {kParamLeakBA, 0.3f}},
         performance()},
        {"t-Random and n-Random bodies",
         1,
         {{kParamBodyType1, tRandom}, {kParamBodyType2, nRandom}},
         performance()},
        {"Random and n-Random bodies",
         2,
         {{kParamBodyType1, random}, {kParamBodyType2, nRandom}},
         performance()},
        {"no body", 4, {{kParamBodyType1, 0.0f}, {kParamBodyType2, 0.0f}}, performance()},
        {"quantizer", 3, {{kParamQuantizeNoise, 0.3f}, {kParamLeakAB, 0.9f}}, performance()},
        {"hard sign", 3, {{kParamQuantizeNoise, 0.0f}, {kParamLeakAB, 0.9f}}, performance()},
        {"noise stage", 3, {{kParamQuantizeNoise, 0.8f}, {kParamLeakAB, 0.9f}}, performance()},
    };
    for (const SScenario& s : cases) {
        expectSameOnEveryPath(s);
    }
}

// Each note takes the filter order of its start: eight orders ring side by side, over voices
// that rang with order 30 before.
TEST_F(VoiceBankTest, VoicesOfDifferentFilterOrdersSoundTheSame) {
    const float orders[] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f,  1.0f, 1.0f,
                            1.0f, 0.0f, 0.5f, 0.2f, 0.9f, 0.35f, 0.7f, 0.1f};
    std::vector<SBlock> blocks;
    for (int i = 0; i < 16; ++i) {
        blocks.push_back({{on(50 + i * 3, i * 9)}, 192, 0.05f, {{kParamFilterOrder, orders[i]}}});
    }
    blocks.push_back({{}, 2048, 0.05f, {}});
    expectSameOnEveryPath({"mixed orders", 0, {}, blocks});
}

// The wide lanes spill vectors to the stack, which Windows aligns to 16 bytes only: each path
// runs, and gives the same bits, at every 16-byte offset within 64 bytes.
TEST_F(VoiceBankTest, LanesRunAtEveryStackAlignment) {
    const SScenario s{"stack offsets", 0, {{kParamFilterPos, 1.0f}}, performance()};
    const std::vector<float> reference = play(s, true, CVoiceBank::kOneVoice);
    for (int p = CVoiceBank::kSse2; p < CVoiceBank::kNumPaths; ++p) {
        const auto path = static_cast<CVoiceBank::EPath>(p);
        if (!CVoiceBank::pathAvailable(path)) {
            continue;
        }
        for (const int offset : {0, 16, 32, 48}) {
            const std::vector<float> lanes = playAtStackOffset(offset, s, path);
            EXPECT_EQ(0, std::memcmp(lanes.data(), reference.data(), reference.size() * 4))
                << CVoiceBank::pathName(path) << " at stack offset " << offset;
        }
    }
}

// Held notes whose strings fall silent: each voice frees itself once its grace period is over,
// on the same sample on every path.
TEST_F(VoiceBankTest, HeldNotesFallingSilentAreFreedTheSame) {
    std::vector<SBlock> blocks = {{{on(60, 0), on(64, 5), on(67, 300)}, 512, 0.05f, {}}};
    for (int i = 0; i < 170; ++i) {
        blocks.push_back({{}, 512, 0.0f, {}});
    }
    expectSameOnEveryPath({"silence", 3, {{kParamGainA, 0.0f}, {kParamGainB, 0.0f}}, blocks});
}

TEST_F(VoiceBankTest, StealingAndPolyphonyChangesSoundTheSame) {
    expectSameOnEveryPath({"stealing", 6, {}, stealing()});
}

// Infinite, NaN and huge input samples reach the voices cleaned on both paths.
TEST_F(VoiceBankTest, BadInputSoundsTheSame) {
    std::vector<SBlock> blocks = performance();
    blocks.insert(blocks.begin() + 3, {{}, 64, std::numeric_limits<float>::infinity(), {}});
    blocks.insert(blocks.begin() + 5, {{}, 64, 1e30f, {}});
    expectSameOnEveryPath({"bad input", 2, {}, blocks});
}

} // namespace

// A setting that runs away: the voice guard stops and clears the voice on both paths alike.
TEST_F(VoiceBankTest, RunawayVoicesAreStoppedTheSame) {
    std::vector<SSetting> settings;
    for (int i = 0; i < kNumParams; ++i) {
        settings.push_back({i, 0.5f});
    }
    const SSetting unstable[] = {{kParamLfoAFreq, 0.138f},    {kParamLeakAB, 0.945f},
                                 {kParamQuantizeNoise, 0.4f}, {kParamDetuneB, 0.597f},
                                 {kParamGainB, 0.936f},       {kParamSaturationB, 0.9f},
                                 {kParamFilterPos, 0.7f}};
    settings.insert(settings.end(), std::begin(unstable), std::end(unstable));
    std::vector<SBlock> blocks = {{{on(43, 0), on(50, 3)}, 512, 0.0f, {}}};
    for (int i = 0; i < 60; ++i) {
        blocks.push_back({{}, 512, 0.0f, {}});
    }
    expectSameOnEveryPath({"runaway", 0, settings, blocks});
}
