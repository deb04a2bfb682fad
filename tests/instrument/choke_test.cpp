#include <vector>

#include "engine/voice.h"
#include "tests/instrument/instrument_fixture.h"

// Stopping the voices of one note at once (a host's note choke), keeping what else is played.
namespace {

class Choke : public InstrumentTest {
protected:
    void SetUp() override {
        instrument->setSampleRate(44100.0f);
        instrument->resume();
    }
    void render(int frames) {
        std::vector<float> in(static_cast<size_t>(frames), 0.1f), left(in), right(in);
        float* ins[2] = {in.data(), in.data()};
        float* outs[2] = {left.data(), right.data()};
        instrument->processReplacing(ins, outs, frames);
    }
    // The voices sounding note, and those waiting to start it.
    int sounding(int note) {
        int count = 0;
        for (CVoice* v : instrument->voices) {
            count += v->state() != kVoiceFree && v->note == note;
        }
        return count;
    }
    int pending(int note) {
        int count = 0;
        for (CVoice* v : instrument->voices) {
            count += v->pendingCountdown >= 0 && v->pendingStamp != 0 && v->pendingNote == note;
        }
        return count;
    }
};

TEST_F(Choke, StopsOnlyTheNotesItNames) {
    instrument->noteOn(0, 100, 60, 0, 0);
    instrument->noteOn(0, 100, 67, 0, 0);
    render(32);
    instrument->noteOn(0, 100, 72, 0, 5000); // still waiting to start
    ASSERT_EQ(sounding(60), 1);
    ASSERT_EQ(pending(72), 1);

    instrument->chokeNote(61);
    EXPECT_EQ(sounding(60) + sounding(67) + pending(72), 3);
    instrument->chokeNote(60);
    EXPECT_EQ(sounding(60), 0);
    EXPECT_EQ(sounding(67), 1);
    EXPECT_EQ(pending(72), 1);
    instrument->chokeNote(72);
    EXPECT_EQ(pending(72), 0);
    EXPECT_EQ(sounding(67), 1);
    instrument->chokeNote(-1);
    EXPECT_EQ(sounding(67), 0);
}

// One voice: the choked note stops, the note waiting on the same voice still starts; a choke of
// every note drops it as well. The pedal holds nothing back.
TEST_F(Choke, KeepsAnotherNoteWaitingOnTheSameVoice) {
    instrument->setParameter(kParamPolyphony, 0.0f);
    instrument->channelModeMessage(64, 127, 0);
    instrument->noteOn(0, 100, 60, 0, 0);
    render(32);
    instrument->noteOn(0, 100, 64, 0, 5000);
    ASSERT_EQ(sounding(60), 1);
    ASSERT_EQ(pending(64), 1);
    instrument->chokeNote(60);
    EXPECT_EQ(sounding(60), 0);
    EXPECT_EQ(pending(64), 1);
    instrument->chokeNote(-1);
    EXPECT_EQ(pending(64), 0);
}

} // namespace
