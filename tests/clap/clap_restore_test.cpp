#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "clap_fixture.h"
#include "instrument/program_record.h"
#include "tests/tuning/hostile_tuning_files.h"
#include "tools/talvir-host/plugin_host.h"

// A CLAP session from another machine whose program names a tuning file that does not read
// here: state.load returns at once without a dialog, the program keeps its path through the
// next save, and the notes play standard tuning, sample for sample as the VST 2 library plays
// the same bank without a tuning file.
namespace {

TEST(ClapRestore, UnreadableTuningNeverAsksKeepsItsPathAndPlaysStandardTuning) {
    CHostileTuningFiles files;
    CClapTestHost clap;
    ASSERT_TRUE(clap.load());
    ASSERT_TRUE(clap.start(44100.0, 512));
    CPluginHost vst;
    ASSERT_TRUE(vst.load(TALVIR_PLUGIN_LIBRARY)) << vst.error();
    vst.dispatch(effOpen);
    vst.dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
    vst.dispatch(effSetBlockSize, 0, 512);
    vst.dispatch(effMainsChanged, 0, 1);

    const std::vector<uint8_t> fresh = clap.save();
    ASSERT_EQ(fresh.size(), size_t(kBankChunkSize + 4));
    std::vector<float> in(512);
    for (size_t i = 0; i < in.size(); ++i) {
        in[i] = static_cast<float>((i * 7919u) % 13u) / 13.0f - 0.5f;
    }
    for (const CHostileTuningFiles::SCase& c : files.cases()) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> state = fresh;
        auto* programs = reinterpret_cast<ProgramRecord*>(state.data());
        std::memset(programs[0].tuningPath, 0, sizeof programs[0].tuningPath);
        std::memcpy(programs[0].tuningPath, c.path.c_str(), c.path.size());
        ASSERT_TRUE(clap.load(state));
        EXPECT_EQ(files.dialogCalls(), 0);
        const std::vector<uint8_t> saved = clap.save();
        ASSERT_EQ(saved.size(), state.size());
        EXPECT_EQ(reinterpret_cast<const ProgramRecord*>(saved.data())[0].tuningPath, c.path);

        // The library gets the same bank without the tuning file.
        std::vector<uint8_t> plain = fresh;
        ASSERT_EQ(vst.dispatch(effSetChunk, 0, kBankChunkSize, plain.data()), 1);
        vst.dispatch(effSetProgram, 0, 0);
        ASSERT_EQ(clap.process(512, {CClapTestHost::note(CLAP_EVENT_NOTE_ON, 0, 81, 0.8)}, in),
                  CLAP_PROCESS_CONTINUE);
        VstMidiEvent noteOn{};
        noteOn.type = kVstMidiType;
        noteOn.byteSize = sizeof noteOn;
        noteOn.midiData[0] = char(0x90);
        noteOn.midiData[1] = 81;
        noteOn.midiData[2] = 102; // round(0.8 x 127)
        vst.sendMidi({noteOn});
        std::vector<float> left(512), right(512);
        float* ins[2] = {in.data(), in.data()};
        float* outs[2] = {left.data(), right.data()};
        vst.processReplacing(ins, outs, 512);
        EXPECT_EQ(left, clap.left);
        EXPECT_EQ(right, clap.right);
    }
}

} // namespace
