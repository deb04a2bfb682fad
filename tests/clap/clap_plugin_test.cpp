#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "clap_fixture.h"
#include "instrument/program_record.h"
#include "tools/talvir-host/plugin_host.h"

// Talvir.clap driven in-process as a CLAP host drives it, side by side with the VST 2 library.
namespace {

using SEvent = CClapTestHost::SEvent;

std::string trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(' ');
    return first == std::string::npos ? ""
                                      : text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Noise the same on every run: what rings in the strings.
std::vector<float> excitation(size_t frames, uint32_t seed = 1) {
    std::vector<float> x(frames);
    for (float& v : x) {
        seed = seed * 1664525u + 1013904223u;
        v = static_cast<float>(static_cast<int32_t>(seed)) * (0.5f / 2147483648.0f);
    }
    return x;
}

class ClapPlugin : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(clap.load()); }
    CClapTestHost clap;
};

TEST_F(ClapPlugin, DescriptorPortsAndLatency) {
    const clap_plugin_descriptor_t* d = clap.plugin->desc;
    EXPECT_STREQ(d->id, "example.talvir.talvir");
    EXPECT_STREQ(d->name, "Talvir");
    std::vector<std::string> features;
    for (const char* const* f = d->features; *f; ++f) {
        features.push_back(*f);
    }
    EXPECT_EQ(features, (std::vector<std::string>{"instrument", "stereo"}));

    const auto* audio = static_cast<const clap_plugin_audio_ports_t*>(
        clap.plugin->get_extension(clap.plugin, CLAP_EXT_AUDIO_PORTS));
    ASSERT_NE(audio, nullptr);
    for (bool input : {true, false}) {
        ASSERT_EQ(audio->count(clap.plugin, input), 1u);
        clap_audio_port_info_t info{};
        ASSERT_TRUE(audio->get(clap.plugin, 0, input, &info));
        EXPECT_EQ(info.channel_count, 2u);
        EXPECT_STREQ(info.port_type, CLAP_PORT_STEREO);
        EXPECT_TRUE(info.flags & CLAP_AUDIO_PORT_IS_MAIN);
        EXPECT_FALSE(audio->get(clap.plugin, 1, input, &info));
    }
    const auto* notes = static_cast<const clap_plugin_note_ports_t*>(
        clap.plugin->get_extension(clap.plugin, CLAP_EXT_NOTE_PORTS));
    ASSERT_NE(notes, nullptr);
    EXPECT_EQ(notes->count(clap.plugin, true), 1u);
    EXPECT_EQ(notes->count(clap.plugin, false), 0u);
    clap_note_port_info_t note{};
    ASSERT_TRUE(notes->get(clap.plugin, 0, true, &note));
    EXPECT_EQ(note.supported_dialects, uint32_t(CLAP_NOTE_DIALECT_CLAP | CLAP_NOTE_DIALECT_MIDI));
    const auto* latency = static_cast<const clap_plugin_latency_t*>(
        clap.plugin->get_extension(clap.plugin, CLAP_EXT_LATENCY));
    ASSERT_NE(latency, nullptr);
    EXPECT_EQ(latency->get(clap.plugin), 0u);
    EXPECT_EQ(clap.plugin->get_extension(clap.plugin, "clap.no-such-thing"), nullptr);
}

// Names and texts are the VST 2 library's, without the padding; the unit follows the value.
TEST_F(ClapPlugin, ParametersMatchTheVst2Library) {
    CPluginHost vst;
    ASSERT_TRUE(vst.load(TALVIR_PLUGIN_LIBRARY)) << vst.error();
    ASSERT_EQ(clap.params->count(clap.plugin), 38u);
    for (uint32_t i = 0; i < 38; ++i) {
        clap_param_info_t info{};
        ASSERT_TRUE(clap.params->get_info(clap.plugin, i, &info));
        EXPECT_EQ(info.id, i);
        EXPECT_EQ(info.min_value, 0.0);
        EXPECT_EQ(info.max_value, 1.0);
        if (i == 9) {
            EXPECT_STREQ(info.name, "Quantize / Noise"); // one name for every value
        } else {
            EXPECT_EQ(info.name, trimmed(vst.text(effGetParamName, int32_t(i))));
        }
        if (info.flags & CLAP_PARAM_IS_STEPPED) {
            continue; // switches: see SwitchesAreWholeSettingsThatSoundAsTheVst2Library
        }
        EXPECT_EQ(clap.value(i), double(vst.getParameter(int32_t(i))));
        std::string expected = trimmed(vst.text(effGetParamDisplay, int32_t(i)));
        const std::string label = trimmed(vst.text(effGetParamLabel, int32_t(i)));
        if (!label.empty()) {
            expected += " " + label;
        }
        char text[64] = {};
        ASSERT_TRUE(clap.params->value_to_text(clap.plugin, i, clap.value(i), text, sizeof text));
        EXPECT_EQ(text, expected) << "parameter " << i;
    }
    clap_param_info_t info{};
    EXPECT_FALSE(clap.params->get_info(clap.plugin, 38, &info));
    char small[4] = {};
    ASSERT_TRUE(clap.params->value_to_text(clap.plugin, 1, 1.0, small, sizeof small));
    EXPECT_STREQ(small, "16.");
}

TEST_F(ClapPlugin, TypedNumbersBecomeValues) {
    struct SCase {
        clap_id id;
        const char* text;
        bool accepted;
        double value;
    };
    const SCase cases[] = {
        {0, "0.25", true, 0.25},
        {1, "1.0000 s", true, 0.25},
        {1, "4", true, 0.5},
        {12, "6", true, 0.5},
        {29, "50 %", true, 0.5},
        {34, "2", true, 1.0},
        {21, "-3", true, 0.0},
        {0, "0.5 Hz", false, 0},
        {0, "abc", false, 0},
        {0, "nan", false, 0},
        {25, "0.5", false, 0},
        {36, "4", false, 0},
        {38, "0.5", false, 0},
        {0, "", false, 0},
        // Switches: a setting's name (in any case) or its number.
        {11, "positive", true, 1.0},
        {11, " Negative ", true, 0.0},
        {37, "high", true, 1.0},
        {37, "0", true, 0.0},
        {37, "0.5", false, 0},
        {11, "output", false, 0},
    };
    for (const SCase& c : cases) {
        double value = -1.0;
        EXPECT_EQ(clap.params->text_to_value(clap.plugin, c.id, c.text, &value), c.accepted)
            << c.id << " '" << c.text << "'";
        if (c.accepted) {
            EXPECT_NEAR(value, c.value, 1e-12) << c.id << " '" << c.text << "'";
        }
    }
}

// Parameter 9 is "Quantize" below one half and "Noise" above in VST 2; a CLAP host reads the
// name once, so it is one name for both, and the value text says which.
TEST_F(ClapPlugin, QuantizeNoiseNameHoldsAfterEveryChange) {
    const struct {
        double value;
        const char* text;
    } cases[] = {{0.25, "64 Q"}, {0.75, "64 N"}, {0.5, "--nq--"}, {0.0, "1 Q"}};
    for (const auto& c : cases) {
        clap.flush({CClapTestHost::param(0, 9, c.value)});
        clap_param_info_t info{};
        ASSERT_TRUE(clap.params->get_info(clap.plugin, 9, &info));
        EXPECT_STREQ(info.name, "Quantize / Noise") << c.value;
        char text[64] = {};
        ASSERT_TRUE(clap.params->value_to_text(clap.plugin, 9, clap.value(9), text, sizeof text));
        EXPECT_STREQ(text, c.text);
    }
}

// A body type set to 1 is stored past 1 (the middle of its type); the host sees 1, its range's end.
TEST_F(ClapPlugin, ValuesStayInTheirRange) {
    clap.flush({CClapTestHost::param(0, 25, 1.0), CClapTestHost::param(0, 26, 0.99)});
    EXPECT_EQ(clap.value(25), 1.0);
    EXPECT_EQ(clap.value(26), double(0.95833337f));
    char text[64] = {};
    ASSERT_TRUE(clap.params->value_to_text(clap.plugin, 25, clap.value(25), text, sizeof text));
    EXPECT_STREQ(text, "n-Random");
}

// Over every program: the switches flagged as stepped hold a whole number in their range, their
// texts read back as that number, and each setting a host sets sounds as the VST 2 library does
// with the same setting; the setting reported for a program is the one its stored value plays
// as (the VST 2 library keeps the stored value: the sound is the same). One instance of each
// library throughout: an instance's noise tables follow its library's random sequence.
TEST_F(ClapPlugin, SwitchesAreWholeSettingsThatSoundAsTheVst2Library) {
    constexpr uint32_t kBlock = 1024;
    const std::vector<float> in = excitation(kBlock);
    CPluginHost vst;
    ASSERT_TRUE(vst.load(TALVIR_PLUGIN_LIBRARY)) << vst.error();
    vst.dispatch(effOpen);
    vst.dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
    vst.dispatch(effSetBlockSize, 0, kBlock);
    vst.dispatch(effMainsChanged, 0, 1);
    ASSERT_TRUE(clap.start(44100.0, kBlock));

    std::vector<clap_id> stepped;
    for (clap_id id = 0; id < 38; ++id) {
        clap_param_info_t info{};
        ASSERT_TRUE(clap.params->get_info(clap.plugin, id, &info));
        if (info.flags & CLAP_PARAM_IS_STEPPED) {
            stepped.push_back(id);
            EXPECT_EQ(info.default_value, std::floor(info.default_value)) << id;
        }
    }
    EXPECT_EQ(stepped, (std::vector<clap_id>{11, 37})); // Line B Polarity, Quality

    auto midiEvent = [](uint8_t a, uint8_t b, uint8_t c) {
        VstMidiEvent e{};
        e.type = kVstMidiType;
        e.byteSize = sizeof e;
        e.midiData[0] = char(a);
        e.midiData[1] = char(b);
        e.midiData[2] = char(c);
        return e;
    };
    // Every voice silenced, the setting, a note: in each format, then the two renders.
    auto sameSound = [&](clap_id id, double setting, float vstValue) {
        vst.sendMidi({midiEvent(0xB0, 126, 0)});
        vst.setParameter(int32_t(id), vstValue);
        vst.sendMidi({midiEvent(0x90, 57, 100)});
        std::vector<float> left(kBlock), right(kBlock);
        float* ins[2] = {const_cast<float*>(in.data()), const_cast<float*>(in.data())};
        float* outs[2] = {left.data(), right.data()};
        vst.processReplacing(ins, outs, int32_t(kBlock));
        EXPECT_EQ(clap.process(kBlock,
                               {CClapTestHost::midi(0, 0xB0, 126, 0),
                                CClapTestHost::param(0, id, setting),
                                CClapTestHost::midi(0, 0x90, 57, 100)},
                               in),
                  CLAP_PROCESS_CONTINUE);
        EXPECT_EQ(left, clap.left) << "parameter " << id << " set to " << setting;
        EXPECT_EQ(right, clap.right) << "parameter " << id << " set to " << setting;
        return left;
    };

    std::vector<uint8_t> state = clap.save();
    ASSERT_EQ(state.size(), size_t(kBankChunkSize + 4));
    int settingsHeard[38] = {};
    for (uint8_t program = 0; program < kNumPrograms; ++program) {
        state[kBankChunkSize] = program;
        ASSERT_TRUE(clap.load(state));
        ASSERT_EQ(vst.dispatch(effSetChunk, 0, kBankChunkSize, state.data()), 1);
        vst.dispatch(effSetProgram, 0, program);
        for (clap_id id : stepped) {
            SCOPED_TRACE("program " + std::to_string(program) + ", parameter " +
                         std::to_string(id));
            clap_param_info_t info{};
            ASSERT_TRUE(clap.params->get_info(clap.plugin, id, &info));
            const double reported = clap.value(id);
            EXPECT_EQ(reported, std::floor(reported));
            EXPECT_GE(reported, info.min_value);
            EXPECT_LE(reported, info.max_value);
            const float stored = vst.getParameter(int32_t(id));
            const std::string vstText = trimmed(vst.text(effGetParamDisplay, int32_t(id)));
            std::vector<std::vector<float>> renders;
            for (double step = info.min_value; step <= info.max_value; step += 1.0) {
                char text[64] = {};
                ASSERT_TRUE(clap.params->value_to_text(clap.plugin, id, step, text, sizeof text));
                EXPECT_NE(text[0], 0);
                double read = -1.0;
                EXPECT_TRUE(clap.params->text_to_value(clap.plugin, id, text, &read)) << text;
                EXPECT_EQ(read, step) << text;
                if (step == reported && !vstText.empty()) {
                    EXPECT_EQ(text, vstText);
                }
                renders.push_back(
                    sameSound(id, step, step == reported ? stored : static_cast<float>(step)));
                EXPECT_EQ(clap.value(id), step);
            }
            // Back to the program's own value for the next switch.
            clap.flush({CClapTestHost::param(0, id, reported)});
            vst.setParameter(int32_t(id), stored);
            if (renders.size() == 2 && renders[0] != renders[1]) {
                ++settingsHeard[id];
            }
        }
    }
    for (clap_id id : stepped) {
        EXPECT_GT(settingsHeard[id], 0) << "parameter " << id << " never changed the sound";
    }
}

// Notes at their offsets and a parameter change inside the block sound as the VST 2 library
// does when its host splits the block there and sets the parameter between the two parts.
TEST_F(ClapPlugin, EventsInsideABlockEqualTheVst2LibrarySplitThere) {
    constexpr uint32_t kBlock = 512;
    constexpr uint32_t kSplit = 200;
    const std::vector<float> in = excitation(kBlock * 4);

    CPluginHost vst;
    ASSERT_TRUE(vst.load(TALVIR_PLUGIN_LIBRARY)) << vst.error();
    vst.dispatch(effOpen);
    vst.dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
    vst.dispatch(effSetBlockSize, 0, kBlock);
    vst.dispatch(effMainsChanged, 0, 1);
    ASSERT_TRUE(clap.start(44100.0, kBlock));

    auto midiEvent = [](int32_t delta, uint8_t a, uint8_t b, uint8_t c) {
        VstMidiEvent e{};
        e.type = kVstMidiType;
        e.byteSize = sizeof e;
        e.deltaFrames = delta;
        e.midiData[0] = char(a);
        e.midiData[1] = char(b);
        e.midiData[2] = char(c);
        return e;
    };
    std::vector<float> vstLeft, vstRight, clapLeft, clapRight;
    auto vstRender = [&](size_t offset, int32_t frames) {
        std::vector<float> l(static_cast<size_t>(frames)), r(static_cast<size_t>(frames));
        float* ins[2] = {const_cast<float*>(in.data() + offset),
                         const_cast<float*>(in.data() + offset)};
        float* outs[2] = {l.data(), r.data()};
        vst.processReplacing(ins, outs, frames);
        vstLeft.insert(vstLeft.end(), l.begin(), l.end());
        vstRight.insert(vstRight.end(), r.begin(), r.end());
    };
    auto clapRender = [&](size_t offset, const std::vector<SEvent>& events) {
        ASSERT_EQ(clap.process(kBlock, events,
                               std::vector<float>(in.begin() + long(offset),
                                                  in.begin() + long(offset + kBlock))),
                  CLAP_PROCESS_CONTINUE);
        clapLeft.insert(clapLeft.end(), clap.left.begin(), clap.left.end());
        clapRight.insert(clapRight.end(), clap.right.begin(), clap.right.end());
    };

    // Block 1: a CLAP note at 10, a MIDI note at 50, Volume at kSplit, a pitch bend after it.
    vst.sendMidi({midiEvent(10, 0x90, 60, 100), midiEvent(50, 0x91, 67, 64)});
    vstRender(0, kSplit);
    vst.setParameter(35, 0.6f);
    vst.sendMidi({midiEvent(100, 0xE0, 0, 80)});
    vstRender(kSplit, kBlock - kSplit);
    clapRender(0, {CClapTestHost::note(CLAP_EVENT_NOTE_ON, 10, 60, 100 / 127.0),
                   CClapTestHost::midi(50, 0x91, 67, 64), CClapTestHost::param(kSplit, 35, 0.6),
                   CClapTestHost::midi(kSplit + 100, 0xE0, 0, 80)});
    // Block 2: both notes end, the first as a CLAP note-off.
    vst.sendMidi({midiEvent(5, 0x80, 60, 0), midiEvent(6, 0x91, 67, 0)});
    vstRender(kBlock, kBlock);
    clapRender(kBlock, {CClapTestHost::note(CLAP_EVENT_NOTE_OFF, 5, 60, 0.0),
                        CClapTestHost::midi(6, 0x91, 67, 0)});
    vstRender(2 * kBlock, kBlock);
    clapRender(2 * kBlock, {});

    ASSERT_EQ(vstLeft.size(), clapLeft.size());
    EXPECT_EQ(std::memcmp(vstLeft.data(), clapLeft.data(), vstLeft.size() * sizeof(float)), 0);
    EXPECT_EQ(std::memcmp(vstRight.data(), clapRight.data(), vstRight.size() * sizeof(float)), 0);
    double energy = 0.0;
    for (float v : clapLeft) {
        energy += double(v) * v;
    }
    EXPECT_GT(energy, 0.0) << "the notes sounded";
}

// Save, change, load: the values and the sound are those saved, and the VST 2 library given
// the same bank sounds the same (each instance is the first of its library in this test: an
// instance's noise tables depend on the library's random sequence).
TEST_F(ClapPlugin, StateRoundTripsAndIsTheVst2Bank) {
    clap.flush({CClapTestHost::param(0, 35, 0.25), CClapTestHost::param(0, 21, 0.5)});
    const std::vector<uint8_t> saved = clap.save();
    ASSERT_EQ(saved.size(), size_t(kBankChunkSize + 4));

    clap.flush({CClapTestHost::param(0, 35, 0.9), CClapTestHost::param(0, 21, 0.1)});
    ASSERT_TRUE(clap.load(saved, 1000)); // handed out in pieces
    EXPECT_EQ(clap.value(35), 0.25);
    EXPECT_EQ(clap.value(21), 0.5);
    EXPECT_EQ(clap.save(), saved);
    const std::vector<float> in = excitation(2048);
    ASSERT_TRUE(clap.start(44100.0, 2048));
    clap.process(2048, {CClapTestHost::note(CLAP_EVENT_NOTE_ON, 0, 57, 0.8)}, in);

    CPluginHost vst;
    ASSERT_TRUE(vst.load(TALVIR_PLUGIN_LIBRARY)) << vst.error();
    vst.dispatch(effOpen);
    ASSERT_EQ(vst.dispatch(effSetChunk, 0, kBankChunkSize, const_cast<uint8_t*>(saved.data())), 1);
    vst.dispatch(effSetProgram, 0, 0);
    EXPECT_EQ(vst.getParameter(35), 0.25f);
    vst.dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
    vst.dispatch(effSetBlockSize, 0, 2048);
    vst.dispatch(effMainsChanged, 0, 1);
    VstMidiEvent noteOn{};
    noteOn.type = kVstMidiType;
    noteOn.byteSize = sizeof noteOn;
    noteOn.midiData[0] = char(0x90);
    noteOn.midiData[1] = 57;
    noteOn.midiData[2] = 102; // round(0.8 x 127)
    vst.sendMidi({noteOn});
    std::vector<float> left(2048), right(2048);
    float* ins[2] = {const_cast<float*>(in.data()), const_cast<float*>(in.data())};
    float* outs[2] = {left.data(), right.data()};
    vst.processReplacing(ins, outs, 2048);
    EXPECT_EQ(left, clap.left);
    EXPECT_EQ(right, clap.right);

    // A VST 2 bank alone loads too, keeping the program number.
    vst.setParameter(35, 0.75f);
    void* bank = nullptr;
    ASSERT_EQ(vst.dispatch(effGetChunk, 0, 0, &bank), kBankChunkSize);
    const auto* bytes = static_cast<const uint8_t*>(bank);
    ASSERT_TRUE(clap.load(std::vector<uint8_t>(bytes, bytes + kBankChunkSize)));
    EXPECT_EQ(clap.value(35), double(0.75f));
}

TEST_F(ClapPlugin, DamagedStateIsRefusedAndChangesNothing) {
    clap.flush({CClapTestHost::param(0, 35, 0.3)});
    const std::vector<uint8_t> saved = clap.save();
    std::vector<uint8_t> badProgram = saved;
    badProgram[kBankChunkSize] = 32;
    std::vector<uint8_t> longer = saved;
    longer.push_back(0);
    const std::vector<std::vector<uint8_t>> damaged = {
        {},
        std::vector<uint8_t>(saved.begin(), saved.begin() + 100),
        std::vector<uint8_t>(saved.begin(), saved.end() - 1),
        badProgram,
        longer,
        std::vector<uint8_t>(100000, 0x41)};
    for (const std::vector<uint8_t>& bytes : damaged) {
        EXPECT_FALSE(clap.load(bytes)) << bytes.size() << " bytes";
        EXPECT_EQ(clap.save(), saved);
    }
    // A stream that fails midway.
    clap_istream_t failing{nullptr,
                           [](const clap_istream_t*, void*, uint64_t) -> int64_t { return -1; }};
    EXPECT_FALSE(clap.state->load(clap.plugin, &failing));
    EXPECT_EQ(clap.save(), saved);
}

// Calls in the wrong order and hostile events: defined answers, finite output.
TEST_F(ClapPlugin, HostileHostGetsDefinedAnswers) {
    EXPECT_EQ(clap.process(64, {}), CLAP_PROCESS_ERROR); // before activate
    EXPECT_TRUE(clap.allFinite());
    EXPECT_FALSE(clap.plugin->start_processing(clap.plugin)); // without activate
    clap.plugin->deactivate(clap.plugin);
    clap.plugin->stop_processing(clap.plugin);
    clap.plugin->reset(clap.plugin);
    ASSERT_TRUE(clap.plugin->activate(clap.plugin, 44100.0, 1, 256));
    EXPECT_FALSE(clap.plugin->activate(clap.plugin, 44100.0, 1, 256)); // twice
    ASSERT_TRUE(clap.plugin->start_processing(clap.plugin));
    EXPECT_EQ(clap.process(257, {}), CLAP_PROCESS_ERROR); // more frames than announced

    const double kInf = INFINITY;
    SEvent small = CClapTestHost::note(CLAP_EVENT_NOTE_ON, 0, 60, 1.0);
    small.header.size = 8;
    SEvent foreign = CClapTestHost::note(CLAP_EVENT_NOTE_ON, 0, 60, 1.0);
    foreign.header.space_id = 77;
    SEvent unknown = CClapTestHost::note(CLAP_EVENT_NOTE_ON, 0, 60, 1.0);
    unknown.header.type = 999;
    const std::vector<std::vector<SEvent>> blocks = {
        {CClapTestHost::note(CLAP_EVENT_NOTE_ON, 200, 60, 1.0),
         CClapTestHost::note(CLAP_EVENT_NOTE_ON, 10, 64, 0.5)}, // out of order
        {CClapTestHost::note(CLAP_EVENT_NOTE_ON, 100000, 67, 0.5),
         CClapTestHost::param(999999, 35, 0.8)}, // past the block
        {CClapTestHost::param(0, 38, 0.5), CClapTestHost::param(0, 0xFFFFFFFF, 0.5),
         CClapTestHost::param(0, 21, NAN), CClapTestHost::param(0, 21, kInf),
         CClapTestHost::param(0, 35, 1e30), CClapTestHost::param(0, 5, -7.0)},
        {small, foreign, unknown, CClapTestHost::note(CLAP_EVENT_NOTE_ON, 3, -1, 0.5),
         CClapTestHost::note(CLAP_EVENT_NOTE_ON, 3, 128, NAN, 99),
         CClapTestHost::note(CLAP_EVENT_NOTE_OFF, 3, -1, 0.5)},
        {CClapTestHost::midi(0, 0xB0, 126, 0), CClapTestHost::midi(0, 0xF0, 0xFF, 0xFF)},
    };
    for (const std::vector<SEvent>& events : blocks) {
        EXPECT_EQ(clap.process(256, events, excitation(256)), CLAP_PROCESS_CONTINUE);
        EXPECT_TRUE(clap.allFinite());
    }
    EXPECT_EQ(clap.value(35), 1.0);
    EXPECT_EQ(clap.value(5), 0.0);
    EXPECT_EQ(clap.value(21), double(1.0f)) << "held by the last finite value";
    double v = 0.0;
    EXPECT_FALSE(clap.params->get_value(clap.plugin, 38, &v));

    // No event list, no buffers.
    clap_process_t bare{};
    bare.frames_count = 16;
    EXPECT_EQ(clap.plugin->process(clap.plugin, &bare), CLAP_PROCESS_CONTINUE);
    EXPECT_EQ(clap.plugin->process(clap.plugin, nullptr), CLAP_PROCESS_ERROR);
    clap.plugin->stop_processing(clap.plugin);
    clap.plugin->deactivate(clap.plugin);
    clap.plugin->deactivate(clap.plugin);
}

TEST_F(ClapPlugin, EditorRequestsAreCheckedBeforeAnyWindowIsMade) {
    const char* other =
        std::strcmp(CLAP_WINDOW_API_X11, "x11") == 0 ? CLAP_WINDOW_API_COCOA : CLAP_WINDOW_API_X11;
    EXPECT_TRUE(clap.gui->is_api_supported(clap.plugin, CLAP_WINDOW_API_X11, false));
    EXPECT_FALSE(clap.gui->is_api_supported(clap.plugin, CLAP_WINDOW_API_X11, true));
    EXPECT_FALSE(clap.gui->is_api_supported(clap.plugin, other, false));
    EXPECT_FALSE(clap.gui->is_api_supported(clap.plugin, nullptr, false));
    EXPECT_FALSE(clap.gui->set_scale(clap.plugin, 2.0)); // before create
    EXPECT_FALSE(clap.gui->create(clap.plugin, other, false));
    EXPECT_FALSE(clap.gui->create(clap.plugin, CLAP_WINDOW_API_X11, true));
    ASSERT_TRUE(clap.gui->create(clap.plugin, CLAP_WINDOW_API_X11, false));
    EXPECT_FALSE(clap.gui->create(clap.plugin, CLAP_WINDOW_API_X11, false)); // twice
    uint32_t width = 0, height = 0;
    ASSERT_TRUE(clap.gui->get_size(clap.plugin, &width, &height));
    EXPECT_EQ(width, 851u);
    EXPECT_EQ(height, 311u);
    EXPECT_FALSE(clap.gui->can_resize(clap.plugin));
    EXPECT_TRUE(clap.gui->set_size(clap.plugin, 851, 311));
    EXPECT_FALSE(clap.gui->set_size(clap.plugin, 900, 311));
    for (double scale : {0.0, -1.0, double(NAN), double(INFINITY)}) {
        EXPECT_FALSE(clap.gui->set_scale(clap.plugin, scale)) << scale;
    }
    EXPECT_TRUE(clap.gui->set_scale(clap.plugin, 1.5));
    clap_window_t wrongApi{other, {}};
    wrongApi.x11 = 1;
    clap_window_t noWindow{CLAP_WINDOW_API_X11, {}};
    clap_window_t notAWindow{CLAP_WINDOW_API_X11, {}};
    notAWindow.x11 = 0x7fffff01; // no X server in this test: no window either
    EXPECT_FALSE(clap.gui->set_parent(clap.plugin, nullptr));
    EXPECT_FALSE(clap.gui->set_parent(clap.plugin, &wrongApi));
    EXPECT_FALSE(clap.gui->set_parent(clap.plugin, &noWindow));
    EXPECT_FALSE(clap.gui->set_parent(clap.plugin, &notAWindow));
    EXPECT_FALSE(clap.gui->show(clap.plugin));
    EXPECT_TRUE(clap.timers.empty());
    clap.gui->destroy(clap.plugin);
    clap.gui->destroy(clap.plugin);
}

} // namespace
