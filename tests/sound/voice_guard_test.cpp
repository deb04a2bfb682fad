/*
 * Tests the guard that keeps voices finite. Input cleaning clamps finite samples to the input
 * limit and zeroes non-finite ones. A voice whose sample is non-finite or beyond the output bound
 * is quenched and freed, and its scheduled note still starts. Runaway settings never reach the
 * output, and program changes or chunk loads quench voices whose memory went non-finite. In normal
 * play the guarded instrument must match, bit for bit, a twin whose voices are ticked by hand
 * without the guard; fixture tests that loop call SetUp again on each pass for a fresh instrument.
 */
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "engine/body_filter.h"
#include "engine/delay_line.h"
#include "engine/random.h"
#include "tests/sound/runaway_settings.h"
#include "tests/sound/sound_fixture.h"

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Compares the bit patterns, so -0.0 and 0.0 differ and a NaN can match a NaN, neither of which
// operator== gives.
bool sameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof(float)) == 0;
}

// A deterministic full-scale input with a few samples at the clean-input limit itself.
float excitation(int k) {
    // Derived from the frame index alone, so a given k always yields the same sample and no random
    // state is used.
    uint32_t x = static_cast<uint32_t>(k) * 2654435761u + 12345u;
    x ^= x >> 13;
    // x % 20001 spans 0 to 20000, so the noise runs from -1.0 to 1.0 in steps of 1e-4.
    const float noise = static_cast<float>(x % 20001u) / 10000.0f - 1.0f;
    // Frames with k % 997 == 3 (3, 1000, 1997, ...) carry the limit itself, its sign alternating
    // with k's parity: k = 3 gives +limit, k = 1000 gives -limit.
    return k % 997 == 3 ? (k % 2 ? CVoice::kInputLimit : -CVoice::kInputLimit) : noise;
}

TEST(CleanInput, PassesEverythingUpToTheLimitAndHoldsOrSilencesTheRest) {
    const float limit = CVoice::kInputLimit;
    struct {
        float in, out;
    } const cases[] = {
        {0.5f, 0.5f},
        {-1.0f, -1.0f},
        {limit, limit},
        {-limit, -limit},
        {1e-40f, 1e-40f},
        {-0.0f, -0.0f},
        {500.0f, limit},
        {-1e15f, -limit},
        {3.4e38f, limit},
        {kInf, 0.0f},
        {-kInf, 0.0f},
        {kNaN, 0.0f},
        {std::nextafter(limit, 100.0f), limit},
    };
    // Finite values past the limit, even the very next float above it, clamp to the limit with
    // their sign; infinities and NaN become +0.0; a denormal and -0.0 keep their exact bits.
    for (const auto& c : cases) {
        EXPECT_TRUE(sameBits(CVoice::cleanInput(c.in), c.out)) << c.in;
    }
}

// The guard and the input cleaning change nothing in normal play: every factory preset gives,
// bit for bit, what the plain voice arithmetic gives.
TEST_F(SoundTest, FactoryPresetsSoundExactlyAsTheUnguardedArithmetic) {
    constexpr int kFrames = 3000;
    for (int preset = 0; preset < 8; ++preset) {
        SetUp();
        // The seed is reset right before the twin is constructed.
        talvir::srand(1);
        CInstrument twin(nullptr);
        for (CInstrument* inst : {instrument.get(), &twin}) {
            inst->setProgram(preset);
            sendMidiTo(*inst, {{0x90, 36, 100, 0}, {0x90, 60, 90, 7}, {0x90, 84, 127, 31}});
        }
        // A zero-frame render, so nothing is heard from the fixture instrument before the shared
        // input block.
        render(0);
        // The twin is never processed, so its current warp is copied from the parameter by hand,
        // to match the warp the processed instrument uses.
        twin.warpCurrent = twin.paramValues[kParamWarp];
        std::vector<float> in(kFrames);
        for (int k = 0; k < kFrames; ++k) {
            in[k] = excitation(k);
        }
        left.assign(kFrames, 0.0f);
        right.assign(kFrames, 0.0f);
        float* inputs[2] = {in.data(), in.data()};
        float* outputs[2] = {left.data(), right.data()};
        instrument->processReplacing(inputs, outputs, kFrames);

        // The reference mix: each of the m voices gets 1/m of the input, for m = 4 that is in[k] *
        // 0.25, and its sample is split by pan to the left and 1 - pan to the right.
        const int m = twin.voiceLimit;
        const float share = 1.0f / static_cast<float>(m);
        for (int k = 0; k < kFrames; ++k) {
            float l = 0.0f, r = 0.0f;
            for (int i = 0; i < m; ++i) {
                CVoice* v = twin.voices[i];
                const float s = v->tickWithoutGuard(share * in[k], share * in[k]);
                l += s * v->pan;
                r += (1.0f - v->pan) * s;
            }
            // Advanced once per frame, in step with the processed instrument.
            twin.sampleCounter = twin.sampleCounter + 1;
            // Stops at the first frame whose bits differ, naming the preset and frame.
            ASSERT_TRUE(sameBits(left[k], l * static_cast<float>(twin.outputGain)))
                << "preset " << preset << " frame " << k;
            ASSERT_TRUE(sameBits(right[k], r * static_cast<float>(twin.outputGain)))
                << "preset " << preset << " frame " << k;
        }
    }
}

TEST_F(SoundTest, VoiceWithANonFiniteOrRunawaySampleIsQuenchedAndItsPendingNoteStillStarts) {
    for (float bad : {kInf, kNaN, 2.0f * CVoice::kOutputBound}) {
        SetUp();
        usePlainString();
        sendMidi({{0x90, 60, 127, 0}});
        render(64, 0.5f, 0.5f);
        CVoice* voice = instrument->voices[0];
        ASSERT_EQ(voice->state(), kVoicePlaying);
        // A scheduled note waits behind the broken one.
        sendMidi({{0x90, 64, 100, 40}, {0x80, 64, 0, 50}});
        // Feeding the voice directly bypasses the input cleaning.
        float out = voice->tick(bad, bad);
        // At most four silent ticks for the voice to reach kVoiceFree; the loop ends as soon as it
        // does.
        for (int k = 0; k < 4 && voice->state() != kVoiceFree; ++k) {
            out = voice->tick(0.0f, 0.0f);
        }
        EXPECT_EQ(out, 0.0f) << bad;
        EXPECT_EQ(voice->state(), kVoiceFree) << bad;
        EXPECT_TRUE(voice->hasFiniteState()) << bad;
        EXPECT_EQ(voice->lineA->lastOutput(), 0.0f);
        EXPECT_EQ(voice->meterA.level(), 0.0f);
        EXPECT_EQ(voice->limiterAB.level(), 0.0f);
        // The pending note-on was at delta 40 and its note-off at 50, so the release is due 10
        // frames after the note starts.
        EXPECT_EQ(voice->pendingNote, 64);
        EXPECT_EQ(voice->pendingRelease, 10);
        render(64, 0.5f, 0.5f);
        EXPECT_EQ(voice->note, 64);
        for (float x : left) {
            EXPECT_TRUE(std::isfinite(x));
        }
    }
}

// Settings that make the body filter on the output unstable: the voice is stopped on the way
// up and the instrument's output never leaves the finite range.
TEST_F(SoundTest, UnstableSettingsNeverReachTheOutput) {
    for (int i = 0; i < kNumParams; ++i) {
        instrument->setParameter(i, 0.5f);
    }
    for (const SRunawaySetting& s : kRunawaySettings) {
        instrument->setParameter(s.index, s.value);
    }
    sendMidi({{0x90, 43, 100, 0}});
    bool quenched = false;
    // Up to 100 blocks of 512 frames until voice 0 frees itself, with every output sample held
    // within the output bound.
    for (int block = 0; block < 100 && !quenched; ++block) {
        render(512);
        for (int k = 0; k < 512; ++k) {
            ASSERT_LE(std::fabs(left[k]), CVoice::kOutputBound) << block;
            ASSERT_LE(std::fabs(right[k]), CVoice::kOutputBound) << block;
        }
        quenched = instrument->voices[0]->state() == kVoiceFree;
    }
    EXPECT_TRUE(quenched);
    EXPECT_TRUE(instrument->voices[0]->hasFiniteState());
}

// Bad input blocks with three notes held: the output stays finite and the notes ring on.
TEST_F(SoundTest, NonFiniteAndHugeInputBlocksLeaveTheHeldNotesRinging) {
    sendMidi({{0x90, 48, 100, 0}, {0x90, 55, 100, 0}, {0x90, 60, 100, 0}});
    render(2048, 0.3f, 0.3f);
    for (float bad : {kNaN, kInf, -kInf, 500.0f, 1e15f, -1e15f}) {
        // A whole block of bad input, followed by a healthy block that must still sound above 1e-3
        // with all three voices busy: bad input is cleaned rather than quenching the voices.
        render(512, bad, bad);
        for (int k = 0; k < 512; ++k) {
            ASSERT_TRUE(std::isfinite(left[k]) && std::isfinite(right[k])) << bad << " " << k;
        }
        render(512, 0.3f, 0.3f);
        float peakLeft = 0.0f;
        for (int k = 0; k < 512; ++k) {
            ASSERT_TRUE(std::isfinite(left[k]) && std::isfinite(right[k])) << bad << " " << k;
            peakLeft = std::fmax(peakLeft, std::fabs(left[k]));
        }
        EXPECT_GT(peakLeft, 1e-3f) << bad;
        for (int i = 0; i < 3; ++i) {
            EXPECT_NE(instrument->voices[i]->state(), kVoiceFree) << bad << " voice " << i;
        }
    }
}

} // namespace

namespace {

// Program changes and chunk loads leave no voice with non-finite memory; healthy voices sound on.
TEST_F(SoundTest, ProgramChangesAndChunkLoadsQuenchVoicesWithNonFiniteMemory) {
    // Case 0 changes the program; cases 1 and 2 round-trip a chunk, with the flag true and false.
    for (int how = 0; how < 3; ++how) {
        SetUp();
        sendMidi({{0x90, 48, 100, 0}, {0x90, 60, 100, 0}});
        render(256, 0.2f, 0.2f);
        CVoice** v = instrument->voices;
        ASSERT_NE(v[1]->state(), kVoiceFree);
        v[1]->lossA = kInf;       // sounding, not yet heard
        v[5]->noiseSmooth = kNaN; // free, hidden until its next note uses the noise stage
        if (how == 0) {
            instrument->setProgram(3);
        } else {
            void* chunk = nullptr;
            const int32_t size = instrument->getChunk(&chunk, how == 1);
            // The chunk is copied first, so the load reads from a separate buffer.
            std::vector<char> copy(static_cast<char*>(chunk), static_cast<char*>(chunk) + size);
            ASSERT_EQ(instrument->setChunk(copy.data(), size, how == 1), 1);
        }
        render(1);
        for (int i = 0; i < CInstrument::kNumVoices; ++i) {
            EXPECT_TRUE(v[i]->hasFiniteState()) << how << " voice " << i;
        }
        // Voice 1, whose loss was made infinite, is freed, while healthy voice 0 sounds on.
        EXPECT_EQ(v[1]->state(), kVoiceFree);
        EXPECT_NE(v[0]->state(), kVoiceFree);
    }
}

} // namespace
