#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "clap_fixture.h"
#include "tools/talvir-host/plugin_host.h"

// Note chokes and wildcard notes, each played side by side with the VST 2 library given the
// MIDI that means the same: a choke is All Sound Off for the voices it names, at its own frame;
// a note-off with key -1 is a note-off of every note.
namespace {

using SEvent = CClapTestHost::SEvent;
using SMidi = std::array<uint8_t, 3>;

constexpr uint32_t kBlock = 256;
constexpr int kBlocks = 4;

// One event of a block: what the CLAP plug-in gets, and the MIDI the library gets for it.
// A choke splits the library's block at its frame, as the CLAP plug-in splits its own.
struct SStep {
    uint32_t frame;
    SEvent clap;
    std::vector<SMidi> midi;
    bool split;
};

struct SChokeCase {
    const char* what;
    std::vector<std::vector<SStep>> blocks; // kBlocks at most
    // The first block and frame from which both outputs must be silent (block -1: none).
    int silentBlock;
    uint32_t silentFrame;
};

SEvent noteEvent(uint16_t type, uint32_t frame, int key, int channel = 0) {
    return CClapTestHost::note(type, frame, key, type == CLAP_EVENT_NOTE_ON ? 100 / 127.0 : 0.0,
                               channel);
}

SStep on(uint32_t frame, int key) {
    return {frame, noteEvent(CLAP_EVENT_NOTE_ON, frame, key), {{0x90, uint8_t(key), 100}}, false};
}
SStep off(uint32_t frame, int key, std::vector<SMidi> midi) {
    return {frame, noteEvent(CLAP_EVENT_NOTE_OFF, frame, key, key < 0 ? -1 : 0), midi, false};
}
SStep choke(uint32_t frame, int key, int channel) {
    return {frame, noteEvent(CLAP_EVENT_NOTE_CHOKE, frame, key, channel), {{0xB0, 120, 0}}, true};
}
SStep pedal(uint32_t frame, uint8_t value) {
    return {frame, CClapTestHost::midi(frame, 0xB0, 64, value), {{0xB0, 64, value}}, false};
}

// Noise the same on every run: what rings in the strings, all through the test.
std::vector<float> excitation(size_t frames) {
    std::vector<float> x(frames);
    uint32_t seed = 7;
    for (float& v : x) {
        seed = seed * 1664525u + 1013904223u;
        v = static_cast<float>(static_cast<int32_t>(seed)) * (0.5f / 2147483648.0f);
    }
    return x;
}

VstMidiEvent midiEvent(int32_t delta, const SMidi& bytes) {
    VstMidiEvent e{};
    e.type = kVstMidiType;
    e.byteSize = sizeof e;
    e.deltaFrames = delta;
    for (int i = 0; i < 3; ++i) {
        e.midiData[i] = static_cast<char>(bytes[static_cast<size_t>(i)]);
    }
    return e;
}

// Renders the case's blocks through the library, split at every choke; answers the left output.
std::vector<float> renderLibrary(CPluginHost& vst, const SChokeCase& c,
                                 const std::vector<float>& in) {
    std::vector<float> out;
    for (int b = 0; b < kBlocks; ++b) {
        const std::vector<SStep> steps = b < static_cast<int>(c.blocks.size())
                                             ? c.blocks[static_cast<size_t>(b)]
                                             : std::vector<SStep>{};
        std::vector<uint32_t> bounds = {0};
        for (const SStep& s : steps) {
            if (s.split) {
                bounds.push_back(s.frame);
            }
        }
        bounds.push_back(kBlock);
        for (size_t k = 0; k + 1 < bounds.size(); ++k) {
            std::vector<VstMidiEvent> events;
            for (const SStep& s : steps) {
                const bool here = s.split ? s.frame == bounds[k] && k > 0
                                          : s.frame >= bounds[k] && s.frame < bounds[k + 1];
                for (const SMidi& m : here ? s.midi : std::vector<SMidi>{}) {
                    events.push_back(midiEvent(static_cast<int32_t>(s.frame - bounds[k]), m));
                }
            }
            vst.sendMidi(events);
            const int32_t frames = static_cast<int32_t>(bounds[k + 1] - bounds[k]);
            std::vector<float> left(static_cast<size_t>(frames)), right(left);
            float* source = const_cast<float*>(in.data()) + b * kBlock + bounds[k];
            float* ins[2] = {source, source};
            float* outs[2] = {left.data(), right.data()};
            vst.processReplacing(ins, outs, frames);
            out.insert(out.end(), left.begin(), left.end());
        }
    }
    return out;
}

class ClapChoke : public ::testing::TestWithParam<SChokeCase> {};

TEST_P(ClapChoke, SoundsAsTheLibraryDoesWithTheSameMidi) {
    const SChokeCase& c = GetParam();
    const std::vector<float> in = excitation(kBlock * kBlocks);
    CClapTestHost clap;
    ASSERT_TRUE(clap.load());
    ASSERT_TRUE(clap.start(44100.0, kBlock));
    CPluginHost vst;
    ASSERT_TRUE(vst.load(TALVIR_PLUGIN_LIBRARY)) << vst.error();
    vst.dispatch(effOpen);
    vst.dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
    vst.dispatch(effSetBlockSize, 0, kBlock);
    vst.dispatch(effMainsChanged, 0, 1);

    std::vector<float> clapOut;
    for (int b = 0; b < kBlocks; ++b) {
        std::vector<SEvent> events;
        if (b < static_cast<int>(c.blocks.size())) {
            for (const SStep& s : c.blocks[static_cast<size_t>(b)]) {
                events.push_back(s.clap);
            }
        }
        ASSERT_EQ(clap.process(
                      kBlock, events,
                      std::vector<float>(in.begin() + b * kBlock, in.begin() + (b + 1) * kBlock)),
                  CLAP_PROCESS_CONTINUE);
        clapOut.insert(clapOut.end(), clap.left.begin(), clap.left.end());
    }
    const std::vector<float> vstOut = renderLibrary(vst, c, in);
    ASSERT_EQ(clapOut.size(), vstOut.size());
    EXPECT_EQ(std::memcmp(clapOut.data(), vstOut.data(), clapOut.size() * sizeof(float)), 0);

    double before = 0.0;
    const size_t silentFrom =
        c.silentBlock < 0 ? clapOut.size() : size_t(c.silentBlock) * kBlock + c.silentFrame;
    for (size_t i = 0; i < clapOut.size(); ++i) {
        if (i < silentFrom) {
            before += double(clapOut[i]) * clapOut[i];
        } else {
            ASSERT_EQ(clapOut[i], 0.0f) << "frame " << i << ": a tail after the choke";
        }
    }
    EXPECT_GT(before, 0.0) << "the notes sounded";
}

INSTANTIATE_TEST_SUITE_P(
    Events, ClapChoke,
    ::testing::Values(SChokeCase{"wildcard choke silences every voice at its frame",
                                 {{on(10, 60), on(20, 64), on(30, 67)}, {choke(100, -1, -1)}},
                                 1,
                                 100},
                      SChokeCase{"keyed choke of the sounding note leaves no tail",
                                 {{on(10, 60)}, {choke(40, 60, 0)}},
                                 1,
                                 40},
                      SChokeCase{"choke drops a note still waiting to start",
                                 {{on(10, 60), on(200, 64), choke(200, -1, -1)}},
                                 0,
                                 200},
                      SChokeCase{"choke holds whatever the pedal does",
                                 {{pedal(0, 127), on(10, 60), on(12, 67)}, {choke(5, -1, 3)}},
                                 1,
                                 5},
                      SChokeCase{"wildcard note-off releases every note",
                                 {{on(10, 60), on(20, 67)},
                                  {off(50, -1, {{0x80, 60, 64}, {0x80, 67, 64}})}},
                                 -1,
                                 0},
                      SChokeCase{"wildcard note-off under the pedal waits for it",
                                 {{pedal(0, 127), on(10, 60), on(20, 67)},
                                  {off(50, -1, {{0x80, 60, 64}, {0x80, 67, 64}})},
                                  {pedal(70, 0)}},
                                 -1,
                                 0}),
    [](const ::testing::TestParamInfo<SChokeCase>& info) {
        std::string name;
        for (const char* p = info.param.what; *p; ++p) {
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        }
        return name;
    });

// A choke of one key stops that key's voice at once and leaves the others sounding; a choke of
// a key that does not sound changes nothing.
TEST(ClapKeyedChoke, StopsOnlyItsKey) {
    const std::vector<float> in = excitation(kBlock * kBlocks);
    CClapTestHost clap;
    ASSERT_TRUE(clap.load());
    ASSERT_TRUE(clap.start(44100.0, kBlock));
    auto energy = [&clap](uint32_t from) {
        double sum = 0.0;
        for (size_t i = from; i < clap.left.size(); ++i) {
            sum += double(clap.left[i]) * clap.left[i] + double(clap.right[i]) * clap.right[i];
        }
        return sum;
    };
    auto block = [&](int b, const std::vector<SEvent>& events) {
        return clap.process(
            kBlock, events,
            std::vector<float>(in.begin() + b * kBlock, in.begin() + (b + 1) * kBlock));
    };
    ASSERT_EQ(
        block(0, {noteEvent(CLAP_EVENT_NOTE_ON, 0, 60), noteEvent(CLAP_EVENT_NOTE_ON, 0, 67)}),
        CLAP_PROCESS_CONTINUE);
    block(1, {noteEvent(CLAP_EVENT_NOTE_CHOKE, 0, 61)});
    EXPECT_GT(energy(0), 0.0);
    block(2, {noteEvent(CLAP_EVENT_NOTE_CHOKE, 0, 60)});
    EXPECT_GT(energy(0), 0.0) << "key 67 still sounds";
    block(3, {noteEvent(CLAP_EVENT_NOTE_CHOKE, 10, 67, -1)});
    EXPECT_EQ(energy(10), 0.0) << "nothing sounds after both chokes";
}

} // namespace
