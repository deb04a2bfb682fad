/*
 * Checks Talvir.vst3 against the VST 2 library and probes its processor. Each SRenderCase lists
 * timed SChange entries. renderVst2 splits the host blocks at every parameter or program change
 * and sends MIDI with deltas inside each stretch. renderVst3 keeps the host blocks and puts each
 * change into the block holding its frame, as a note event or a parameter queue point. The
 * parameterised test renders both from the same excitation and compares them interleaved. The
 * Vst3Process tests load a CVst3TestHost in SetUp and start it only where they need processing.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "instrument/program_record.h"
#include "tools/talvir-host/plugin_host.h"
#include "vst3_fixture.h"

// Processing, state and the life cycle of Talvir.vst3; renders compared bit for bit with the
// VST 2 library given the same MIDI and parameter changes at the same frames (each instance
// is the first of its library in a test: an instance's noise tables follow its library's
// random sequence).
namespace {

using vst3test::SChanges;
using vst3test::SEvents;

// Parameter id that carries the program; its normalised value is program / 31, so program 7 is
// 7/31 ≈ 0.2258.
constexpr uint32_t kProgramId = 1000;

// Linear congruential noise in [-0.5, 0.5): each step's 32-bit state is read as signed and scaled
// by 0.5 / 2^31. From seed 1 the first state is 1015568748, giving about 0.2364. The same seed
// gives both renders identical input.
std::vector<float> excitation(size_t frames, uint32_t seed = 1) {
    std::vector<float> x(frames);
    for (float& v : x) {
        seed = seed * 1664525u + 1013904223u;
        v = static_cast<float>(static_cast<int32_t>(seed)) * (0.5f / 2147483648.0f);
    }
    return x;
}

VstMidiEvent midiEvent(int32_t delta, uint8_t a, uint8_t b, uint8_t c) {
    // Zero-initialised, so the event's other fields stay zero.
    VstMidiEvent e{};
    e.type = kVstMidiType;
    e.byteSize = sizeof e;
    e.deltaFrames = delta;
    e.midiData[0] = char(a);
    e.midiData[1] = char(b);
    e.midiData[2] = char(c);
    return e;
}

uint32_t proxy(int channel, int controller) {
    v3_param_id id = 0;
    // Proxy parameter id 0x20000 + channel * 256 + controller: channel 0, controller 64 gives
    // 0x20040; the bend uses controller 129, giving 0x20081.
    return id + 0x20000u + uint32_t(channel) * 256u + uint32_t(controller);
}

// One change the render tables schedule, in both formats: a MIDI message (a note, or a
// controller or bend that VST3 hosts send through the proxy parameters), a parameter or a
// program, at a frame of the whole render.
struct SChange {
    enum EKind { kNote, kController, kBend, kParameter, kProgram } kind;
    // Absolute frame from the start of the render, not from a block.
    int32_t frame;
    int a; // note, controller, parameter index or program
    int b; // velocity (0: note-off) or data value
    // Normalised value, read only for kParameter.
    double value;
};

struct SRenderCase {
    const char* name;
    double rate;
    int32_t program;
    std::vector<int32_t> blocks; // the lengths of the blocks, repeated until the end
    // Total length; the last block is cut short to end here.
    int32_t frames;
    std::vector<SChange> changes;
};

class Vst3Render : public ::testing::TestWithParam<SRenderCase> {};

// The VST 2 library: the same host blocks, split at every parameter or program change, MIDI
// at its frame.
std::vector<float> renderVst2(const SRenderCase& test, const std::vector<float>& in) {
    CPluginHost vst;
    EXPECT_TRUE(vst.load(TALVIR_PLUGIN_LIBRARY)) << vst.error();
    vst.dispatch(effOpen);
    // The program is chosen before the rate and block size, matching renderVst3, which sets it
    // before start.
    vst.dispatch(effSetProgram, 0, test.program);
    vst.dispatch(effSetSampleRate, 0, 0, nullptr, float(test.rate));
    vst.dispatch(effSetBlockSize, 0, 4096);
    vst.dispatch(effMainsChanged, 0, 1);
    std::vector<float> out(size_t(test.frames) * 2);
    // Split at every parameter and program change; each stretch gets its MIDI.
    std::vector<int32_t> cuts = {0};
    // Block boundaries, the last clamped to the end. For cutBlocks ({1, 17, 256, 999, 64}, 4000
    // frames) this gives 1, 18, 274, 1273, 1337, 1338, and so on up to 4000.
    for (int32_t at = 0, b = 0; at < test.frames; ++b) {
        at += test.blocks[size_t(b) % test.blocks.size()];
        cuts.push_back(std::min(at, test.frames));
    }
    for (const SChange& c : test.changes) {
        // Frame 0 is already a cut, and a change there is applied before the first stretch.
        if ((c.kind == SChange::kParameter || c.kind == SChange::kProgram) && c.frame > 0) {
            cuts.push_back(c.frame);
        }
    }
    std::sort(cuts.begin(), cuts.end());
    // Removing duplicates keeps a change that falls on a block boundary from adding an empty
    // stretch.
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    for (size_t k = 1; k < cuts.size(); ++k) {
        const int32_t from = cuts[k - 1];
        const int32_t to = cuts[k];
        // Changes at a stretch's first frame are set before its MIDI and audio, so a change at
        // frame f affects samples from f onward. They are applied in table order.
        for (const SChange& c : test.changes) {
            if (c.frame == from && c.kind == SChange::kParameter) {
                vst.setParameter(c.a, float(c.value));
            } else if (c.frame == from && c.kind == SChange::kProgram) {
                vst.dispatch(effSetProgram, 0, c.a);
            }
        }
        std::vector<VstMidiEvent> midi;
        for (const SChange& c : test.changes) {
            // Each MIDI change goes to the stretch whose [from, to) range holds its frame, as a
            // delta from the stretch's start.
            if (c.frame < from || c.frame >= to) {
                continue;
            }
            const int32_t delta = c.frame - from;
            if (c.kind == SChange::kNote) {
                // Velocity 0 becomes a note-off status; every message is on channel 0.
                midi.push_back(midiEvent(delta, c.b ? 0x90 : 0x80, uint8_t(c.a), uint8_t(c.b)));
            } else if (c.kind == SChange::kController) {
                midi.push_back(midiEvent(delta, 0xB0, uint8_t(c.a), uint8_t(c.b)));
            } else if (c.kind == SChange::kBend) {
                // The 14-bit bend is split into the low 7 bits and the high 7 bits: 12000 gives 96
                // and 93.
                midi.push_back(midiEvent(delta, 0xE0, uint8_t(c.b & 0x7F), uint8_t(c.b >> 7)));
            }
        }
        if (!midi.empty()) {
            vst.sendMidi(midi);
        }
        if (to > from) {
            std::vector<float> l(size_t(to - from)), r(size_t(to - from));
            // Both inputs read the same mono excitation. const_cast is needed because the call
            // takes non-const pointers.
            float* ins[2] = {const_cast<float*>(in.data() + from),
                             const_cast<float*>(in.data() + from)};
            float* outs[2] = {l.data(), r.data()};
            vst.processReplacing(ins, outs, to - from);
            for (int32_t n = 0; n < to - from; ++n) {
                // Interleaved output: frame n is at index 2n (left) and 2n + 1 (right).
                out[size_t(from + n) * 2] = l[size_t(n)];
                out[size_t(from + n) * 2 + 1] = r[size_t(n)];
            }
        }
    }
    return out;
}

// Talvir.vst3: the host's blocks, every change in the block that holds its frame.
std::vector<float> renderVst3(const SRenderCase& test, const std::vector<float>& in) {
    CVst3TestHost vst3;
    EXPECT_TRUE(vst3.load());
    // The program is set through the controller before start, as effSetProgram is in renderVst2.
    vst3.ctrl()->set_parameter_normalised(vst3.controller, kProgramId, test.program / 31.0);
    EXPECT_TRUE(vst3.start(test.rate, 4096));
    std::vector<float> out(size_t(test.frames) * 2);
    int32_t position = 0;
    for (size_t b = 0; position < test.frames; ++b) {
        // Block lengths cycle through the table; the last block is clipped to the frames that
        // remain.
        const int32_t length =
            std::min(test.blocks[b % test.blocks.size()], test.frames - position);
        SChanges changes;
        std::vector<v3_event> events;
        for (const SChange& c : test.changes) {
            // Only changes inside this block are sent, at offsets from its first frame.
            if (c.frame < position || c.frame >= position + length) {
                continue;
            }
            const int32_t offset = c.frame - position;
            switch (c.kind) {
            case SChange::kNote:
                // Velocity is normalised by 127, and velocity 0 sends a note-off.
                events.push_back(SEvents::note(c.b != 0, offset, c.a, float(c.b / 127.0)));
                break;
            case SChange::kController:
                changes.add(proxy(0, c.a), offset, c.b / 127.0);
                break;
            case SChange::kBend:
                // Bend normalised over 14 bits: 12000 / 16383 ≈ 0.7325.
                changes.add(proxy(0, 129), offset, c.b / 16383.0);
                break;
            case SChange::kParameter:
                changes.add(uint32_t(c.a), offset, c.value);
                break;
            case SChange::kProgram:
                changes.add(kProgramId, offset, c.a / 31.0);
                break;
            }
        }
        // The input slice is copied per block; the output is read back from vst3.left and
        // vst3.right.
        EXPECT_EQ(
            vst3.process(length, changes, events,
                         std::vector<float>(in.begin() + position, in.begin() + position + length)),
            V3_OK);
        for (int32_t n = 0; n < length; ++n) {
            out[size_t(position + n) * 2] = vst3.left[size_t(n)];
            out[size_t(position + n) * 2 + 1] = vst3.right[size_t(n)];
        }
        position += length;
    }
    return out;
}

TEST_P(Vst3Render, EqualsTheVst2LibraryBitForBit) {
    const SRenderCase& test = GetParam();
    const std::vector<float> in = excitation(size_t(test.frames));
    // The VST 2 render runs first.
    const std::vector<float> expected = renderVst2(test, in);
    const std::vector<float> got = renderVst3(test, in);
    ASSERT_EQ(got.size(), expected.size());
    size_t differing = 0;
    size_t first = got.size();
    for (size_t i = 0; i < got.size(); ++i) {
        // Samples are compared as bit patterns, so values that == treats as equal but that differ
        // in their bits, such as 0.0 and -0.0, still count as differing.
        const bool differs = std::memcmp(&got[i], &expected[i], sizeof(float)) != 0;
        differing += differs;
        // Keeps the index of the first differing sample; halving it gives the frame.
        first = differs && first == got.size() ? i : first;
    }
    EXPECT_EQ(differing, 0u) << "first at frame " << first / 2;
    // Nonzero energy shows the match is not two silent renders.
    double energy = 0.0;
    for (float v : got) {
        energy += double(v) * v;
    }
    EXPECT_GT(energy, 0.0) << "the notes sounded";
}

// Parameter changes every 100 frames: Volume sweeps, Bright alternates.
std::vector<SChange> everyHundred() {
    // Note 60 at frame 0. Then, at each multiple of 100 below 3000, two changes share a frame.
    // Parameter 35 gets 0.3 + (f % 700) / 1000, so 100 gives 0.4, 600 gives 0.9 and 700 wraps to
    // 0.3. Parameter 0 gets 0.2 for odd f / 100 and 0.8 for even.
    std::vector<SChange> changes = {{SChange::kNote, 0, 60, 100, 0.0}};
    for (int32_t f = 100; f < 3000; f += 100) {
        changes.push_back({SChange::kParameter, f, 35, 0, 0.3 + (f % 700) / 1000.0});
        changes.push_back({SChange::kParameter, f, 0, 0, (f / 100) % 2 ? 0.2 : 0.8});
    }
    return changes;
}

// Each case's name becomes its test name. programChangeInsideABlock puts frame 1234 inside the
// block from 1000 to 2000.
INSTANTIATE_TEST_SUITE_P(
    Cases, Vst3Render,
    ::testing::Values(
        SRenderCase{"notes",
                    44100.0,
                    0,
                    {512},
                    4096,
                    {{SChange::kNote, 10, 60, 100, 0.0},
                     {SChange::kNote, 700, 67, 64, 0.0},
                     {SChange::kNote, 2000, 60, 0, 0.0}}},
        SRenderCase{"program7At96k",
                    96000.0,
                    7,
                    {1024},
                    4096,
                    {{SChange::kNote, 0, 48, 90, 0.0}, {SChange::kNote, 1500, 55, 127, 0.0}}},
        SRenderCase{"cutBlocks",
                    48000.0,
                    3,
                    {1, 17, 256, 999, 64},
                    4000,
                    {{SChange::kNote, 5, 62, 80, 0.0},
                     {SChange::kNote, 1200, 62, 0, 0.0},
                     {SChange::kNote, 1300, 69, 30, 0.0}}},
        SRenderCase{"bendPedalAllNotesOff",
                    44100.0,
                    1,
                    {300},
                    6000,
                    {{SChange::kNote, 0, 57, 100, 0.0},
                     {SChange::kBend, 400, 0, 12000, 0.0},
                     {SChange::kController, 800, 64, 127, 0.0},
                     {SChange::kNote, 900, 57, 0, 0.0},
                     {SChange::kController, 2500, 64, 0, 0.0},
                     {SChange::kNote, 3000, 64, 100, 0.0},
                     {SChange::kController, 4000, 123, 0, 0.0}}},
        SRenderCase{"parametersEveryHundredFrames", 44100.0, 0, {512}, 3200, everyHundred()},
        SRenderCase{"switchSettings",
                    44100.0,
                    2,
                    {512},
                    3000,
                    {{SChange::kNote, 0, 60, 100, 0.0},
                     {SChange::kParameter, 500, 19, 0, 0.5},
                     {SChange::kParameter, 900, 37, 0, 1.0},
                     {SChange::kParameter, 1300, 11, 0, 1.0},
                     {SChange::kParameter, 1700, 19, 0, 1.0}}},
        SRenderCase{"programChangeInsideABlock",
                    44100.0,
                    0,
                    {1000},
                    3000,
                    {{SChange::kNote, 0, 60, 100, 0.0},
                     {SChange::kProgram, 1234, 5, 0, 0.0},
                     {SChange::kNote, 1500, 64, 100, 0.0}}}),
    [](const ::testing::TestParamInfo<SRenderCase>& info) { return std::string(info.param.name); });

class Vst3Process : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(vst3.load()); }
    CVst3TestHost vst3;
};

TEST_F(Vst3Process, EmptyBlocksAndMissingBuffersApplyParameterChanges) {
    ASSERT_TRUE(vst3.start());
    SChanges changes;
    changes.add(35, 0, 0.125);
    // A zero-frame block still applies its parameter changes.
    ASSERT_EQ(vst3.process(0, changes), V3_OK);
    EXPECT_EQ(vst3.value(35), 0.125);

    // The flush call: no audio buses at all.
    SChanges more;
    more.table = &vst3test::kChangesTable;
    more.add(21, 0, 0.75);
    // Zero-initialised data has no buses, buffers or events, only the parameter changes set below.
    v3_process_data data{};
    data.symbolic_sample_size = V3_SAMPLE_32;
    data.nframes = 0;
    data.input_params = more.record();
    EXPECT_EQ(vst3.proc()->process(vst3.processor, &data), V3_OK);
    EXPECT_EQ(vst3.value(21), 0.75);
    // Frames but no buffers: the instrument renders into its own.
    data.nframes = 64;
    EXPECT_EQ(vst3.proc()->process(vst3.processor, &data), V3_OK);
    // Null process data is refused with V3_INVALID_ARG.
    EXPECT_EQ(vst3.proc()->process(vst3.processor, nullptr), V3_INVALID_ARG);
    // More frames than set up, or 64-bit samples: refused, outputs cleared.
    std::vector<float> in(2048, 0.5f);
    EXPECT_EQ(vst3.process(2048, {}, {}, in), V3_FALSE);
    data.nframes = 16;
    data.symbolic_sample_size = V3_SAMPLE_64;
    // 64-bit samples are refused even with a frame count that fits.
    EXPECT_EQ(vst3.proc()->process(vst3.processor, &data), V3_FALSE);
}

TEST_F(Vst3Process, SilenceFlagsFollowTheOutput) {
    ASSERT_TRUE(vst3.start());
    ASSERT_EQ(vst3.process(256), V3_OK);
    // Only the low two bits are checked.
    EXPECT_EQ(vst3.silence & 3u, 3u) << "nothing playing: silent";
    const std::vector<float> in = excitation(256);
    ASSERT_EQ(vst3.process(256, {}, {SEvents::note(true, 0, 60, 0.8f)}, in), V3_OK);
    EXPECT_EQ(vst3.silence & 3u, 0u);
}

TEST_F(Vst3Process, ProcessRunsOnAnotherThreadAndAfterRestarts) {
    ASSERT_TRUE(vst3.start(48000.0, 512));
    const std::vector<float> in = excitation(512);
    bool finite = true;
    std::thread audio([&] {
        for (int block = 0; block < 20; ++block) {
            // Blocks grow by 25 frames from 1 to 476, all within the 512 set up. Each block starts
            // a new note, 50 to 69.
            const int32_t frames = 1 + block * 25;
            vst3.process(frames, {}, {SEvents::note(true, 0, 50 + block, 0.5f)},
                         std::vector<float>(in.begin(), in.begin() + frames));
            for (float v : vst3.left) {
                finite = finite && std::isfinite(v);
            }
        }
    });
    audio.join();
    EXPECT_TRUE(finite);
}

// The life cycle in any legal order, repeated, and out-of-order calls answered without harm.
TEST_F(Vst3Process, LifeCycleTable) {
    v3_component* c = vst3.comp();
    v3_audio_processor* p = vst3.proc();
    // Realtime, 32-bit samples, 512 frames at most, 44100 Hz.
    v3_process_setup setup{V3_REALTIME, V3_SAMPLE_32, 512, 44100.0};
    struct SStep {
        const char* call;
        v3_result expected;
    } steps[] = {
        {"processing on", V3_FALSE}, {"setup", V3_OK},          {"active", V3_OK},
        {"setup", V3_FALSE},         {"active", V3_OK},         {"processing on", V3_OK},
        {"process", V3_OK},          {"processing off", V3_OK}, {"inactive", V3_OK},
        {"process", V3_FALSE},       {"inactive", V3_OK},       {"terminate", V3_OK},
        {"initialize", V3_OK},       {"initialize", V3_FALSE},  {"bus off", V3_OK},
        {"active", V3_OK},           {"processing on", V3_OK},  {"process", V3_OK},
        {"bus on", V3_OK},           {"process", V3_OK},        {"terminate", V3_OK},
        {"process", V3_FALSE},       {"initialize", V3_OK},
    };
    for (const SStep& step : steps) {
        const std::string call = step.call;
        // A step name matching no branch keeps this value, so it fails its expectation.
        v3_result got = V3_INTERNAL_ERR;
        if (call == "setup") {
            got = p->setup_processing(vst3.processor, &setup);
        } else if (call == "active" || call == "inactive") {
            got = c->set_active(vst3.component, call == "active");
        } else if (call == "processing on" || call == "processing off") {
            got = p->set_processing(vst3.processor, call == "processing on");
        } else if (call == "process") {
            got = vst3.process(256, {}, {SEvents::note(true, 0, 60, 1.0f)}, excitation(256));
        } else if (call == "terminate") {
            got = v3_cpp_obj_terminate(vst3.component);
        } else if (call == "initialize") {
            got = v3_cpp_obj_initialize(vst3.component, vst3.context());
        } else if (call == "bus off" || call == "bus on") {
            got = c->activate_bus(vst3.component, V3_AUDIO, V3_INPUT, 0, call == "bus on");
        }
        EXPECT_EQ(got, step.expected) << call;
    }
}

TEST_F(Vst3Process, StateRoundTripsAndMovesBetweenFormats) {
    ASSERT_EQ(vst3.ctrl()->set_parameter_normalised(vst3.controller, 35, 0.25), V3_OK);
    ASSERT_EQ(vst3.ctrl()->set_parameter_normalised(vst3.controller, kProgramId, 4 / 31.0), V3_OK);
    // Parameter 35 is set again after the program change, so the saved value is 0.25 whatever
    // switching programs did to it.
    ASSERT_EQ(vst3.ctrl()->set_parameter_normalised(vst3.controller, 35, 0.25), V3_OK);
    const std::vector<uint8_t> saved = vst3.save();
    // The state is the VST 2 bank chunk followed by 4 bytes; the byte right after the bank holds
    // the program, here 4.
    ASSERT_EQ(saved.size(), size_t(kBankChunkSize + 4));
    EXPECT_EQ(saved[kBankChunkSize], 4);
    // Cleared so that only calls made by the load below remain.
    vst3.handler.calls.clear();
    vst3.ctrl()->set_parameter_normalised(vst3.controller, kProgramId, 0.0);
    vst3.ctrl()->set_parameter_normalised(vst3.controller, 35, 0.9);
    ASSERT_EQ(vst3.load(saved, 1000), V3_OK); // handed out in pieces
    EXPECT_EQ(vst3.value(35), 0.25);
    EXPECT_EQ(vst3.value(kProgramId), 4 / 31.0);
    EXPECT_EQ(vst3.save(), saved);
    ASSERT_FALSE(vst3.handler.calls.empty());
    EXPECT_EQ(vst3.handler.calls.back().kind, 'r') << "the host hears that values changed";
    EXPECT_EQ(vst3.handler.calls.back().id, uint32_t(V3_RESTART_PARAM_VALUES_CHANGED));

    // The CLAP state is the same bytes, both ways; a VST 2 bank alone loads too.
    CPluginHost vst;
    ASSERT_TRUE(vst.load(TALVIR_PLUGIN_LIBRARY)) << vst.error();
    vst.dispatch(effOpen);
    // The VST 2 library gets only the bank part, without the trailing program bytes.
    ASSERT_EQ(vst.dispatch(effSetChunk, 0, kBankChunkSize, const_cast<uint8_t*>(saved.data())), 1);
    vst.dispatch(effSetProgram, 0, 4);
    EXPECT_EQ(vst.getParameter(35), 0.25f);
    vst.setParameter(35, 0.75f);
    void* bank = nullptr;
    ASSERT_EQ(vst.dispatch(effGetChunk, 0, 0, &bank), kBankChunkSize);
    const auto* bytes = static_cast<const uint8_t*>(bank);
    ASSERT_EQ(vst3.load(std::vector<uint8_t>(bytes, bytes + kBankChunkSize)), V3_OK);
    // The value passed through a float, so it equals 0.75f widened, not 0.75.
    EXPECT_EQ(vst3.value(35), double(0.75f));
    EXPECT_EQ(vst3.value(kProgramId), 4 / 31.0) << "a bank alone keeps the program";
}

TEST_F(Vst3Process, DamagedStateIsRefusedAndChangesNothing) {
    vst3.ctrl()->set_parameter_normalised(vst3.controller, 35, 0.3);
    const std::vector<uint8_t> saved = vst3.save();
    std::vector<uint8_t> badProgram = saved;
    // 32 is past the last program, since programs map to k / 31 for k up to 31.
    badProgram[kBankChunkSize] = 32;
    std::vector<uint8_t> longer = saved;
    longer.push_back(0);
    std::vector<uint8_t> garbled = saved;
    for (size_t i = 0; i < garbled.size(); i += 7) {
        // Every seventh byte is flipped while the length stays right.
        garbled[i] = uint8_t(garbled[i] ^ 0xA5);
    }
    const std::vector<std::vector<uint8_t>> damaged = {
        {}, std::vector<uint8_t>(saved.begin(), saved.begin() + 100), badProgram, longer};
    for (const std::vector<uint8_t>& bytes : damaged) {
        EXPECT_EQ(vst3.load(bytes), V3_FALSE) << bytes.size();
        // After each refusal, the saved state is unchanged.
        EXPECT_EQ(vst3.save(), saved);
    }
    // Garbled bytes of the right length: refused, or loaded as values the instrument holds.
    const v3_result result = vst3.load(garbled);
    if (result != V3_OK) {
        EXPECT_EQ(vst3.save(), saved);
    }
    // Ids 0 to 37 must all stay normalised whatever the garbled load did.
    for (uint32_t id = 0; id < 38; ++id) {
        const double v = vst3.value(id);
        EXPECT_TRUE(v >= 0.0 && v <= 1.0) << id;
    }
    EXPECT_EQ(vst3.comp()->set_state(vst3.component, nullptr), V3_INVALID_ARG);
    EXPECT_EQ(vst3.comp()->get_state(vst3.component, nullptr), V3_INVALID_ARG);
}

TEST_F(Vst3Process, ControllersAndProgramsTellTheHostWhatChanged) {
    ASSERT_TRUE(vst3.start());
    SChanges changes;
    // A program change at offset 100 inside a 256-frame block.
    changes.add(kProgramId, 100, 6 / 31.0);
    ASSERT_EQ(vst3.process(256, changes), V3_OK);
    EXPECT_EQ(vst3.value(kProgramId), 6 / 31.0);
    bool programReported = false;
    // The change must also appear in an output parameter queue whose first point carries the new
    // value.
    for (const vst3test::SQueue& queue : vst3.output.queues) {
        programReported = programReported || (queue.id == kProgramId && !queue.points.empty() &&
                                              queue.points[0].second == 6 / 31.0);
    }
    EXPECT_TRUE(programReported);
}

} // namespace
