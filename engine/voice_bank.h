#pragma once
#include "engine/voice_lanes.h"

class CVoice;
class CInstrument;

// Ticks all eight voices of an instrument side by side, one vector lane per voice. Every lane
// does exactly the arithmetic of its voice's own tick, in the same order and precision, so
// the samples are bit for bit those of CVoice::tick. What runs once per note or belongs to
// the voice's own objects runs in the voice itself: pending countdown and note start, the
// scheduled release, the envelopes (whose stages notes change), and the state changes and
// output guard at the end of a sample (only for the voices the lanes mark). The LFOs' phases
// and the noise tables' positions run in the lanes; their steps and tables stay with the
// voice's objects, which other threads may set.
//
// Between beginBlock and endBlock the lanes hold the voices' per-sample state; outside that
// span the voices hold it, so everything else sees the voices as usual.
class CVoiceBank {
public:
    // kOneVoice ticks the voices one after the other through CVoice::tick; the others run the
    // lanes with that instruction set.
    enum EPath { kOneVoice, kSse2, kAvx2, kAvx512, kNumPaths };

    CVoiceBank(CInstrument* owner, CVoice* const* voices);
    ~CVoiceBank();
    CVoiceBank(const CVoiceBank&) = delete;
    CVoiceBank& operator=(const CVoiceBank&) = delete;

    // The fastest path this processor runs, found once when the library loads.
    static EPath bestPath();
    // The path new banks take: the one chosen with the environment variable TALVIR_LANES when
    // the library loaded, else the fastest.
    static EPath chosenPath();
    // The path for a TALVIR_LANES text ("sse2", "avx2", "avx512", "voice"), no wider than this
    // processor runs; the fastest for anything else.
    static EPath pathForChoice(const char* choice);
    static bool pathAvailable(EPath path);
    static const char* pathName(EPath path);
    // Unavailable paths fall back to the best one; a running block ends first.
    void setPath(EPath path);
    EPath getPath() const { return path; }

    void beginBlock();
    // One sample of the first voiceCount voices; the others stand still and give 0.
    void tick(float inputA, float inputB, int voiceCount, float* output);
    void endBlock();
    // Quenches one voice, inside a block or outside it.
    void quench(int voice);

private:
    void loadLane(int lane);
    // Takes the voice's state out of the lanes, after the body filter's last backward pass.
    void storeLane(int lane);
    void finishBody(int lane);
    // Runs the voice's start of sample (pending note); answers whether it sounds.
    bool startSample(int lane);
    // The voice's envelopes for this sample; answers whether its amplitude
    // envelope has ended.
    bool tickControls(int lane);
    // The state changes at the end of the voice's tick and its output guard, for a voice that
    // has any; answers the voice's output sample.
    float endSample(int lane);

    CInstrument* owner;
    CVoice* voices[voicelanes::kLanes];
    voicelanes::SVoiceLanes* lanes;
    voicelanes::SLaneSample sample;
    EPath path;
    voicelanes::LaneStep step;
    bool inBlock = false;
};
