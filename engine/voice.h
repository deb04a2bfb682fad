#pragma once
#include <cmath>
#include <cstdint>

#include "engine/peak_follower.h"
#include "engine/relaxed.h"
#include "instrument/output_bound.h"

class CInstrument;
class CDelayLine;
class CBodyFilter;
class CLfo;
class CNoiseTable;
class CEnvelope;

// Voice state codes.
constexpr int kVoicePlaying = 2;
constexpr int kVoiceFree = 6;
constexpr int kVoiceWaiting = 7;

// One unit of polyphony: two delay-line strings A and B, each closed into a feedback loop
// through a saturator and a loss filter, coupled by two leakage paths, with a warped body
// filter on the output or inside one of the leakage paths. The strings ring with the host's
// input; the voice has no exciter of its own.
class CVoice {
public:
    CVoice(CInstrument* owner, int lineSize);
    virtual ~CVoice();
    CVoice(const CVoice&) = delete;
    CVoice& operator=(const CVoice&) = delete;

    // One output sample for one sample of each string input.
    virtual float tick(float inputA, float inputB);
    // Silences the voice; with clearAll also forgets the pending note and clears all memory.
    virtual void stop(bool clearAll);
    // Starts a note: velocity 0..1; bright does not change the sound.
    virtual void noteOn(int noteNumber, float noteVelocity, float bright);
    // Voice-local parameter copies are not needed: the voice reads the instrument directly.
    virtual void setParameter(int index, float value);
    virtual float level() const { return currentLevel; }
    virtual int state() const { return currentState; }
    // Loads the body type of BdyType1 (which != 0) or BdyType2 (which == 0) into coefficient
    // set A (target != 0) or B (target == 0) of the body filter.
    virtual void loadBody(int which, int target);

    void setState(int code) { currentState = code; }

    // Largest input magnitude the strings take unchanged, 18 dB above full scale; larger finite
    // samples are held at it. Every factory preset stays finite under a second of input at
    // this level; at twice it the strongly saturated presets fold back into infinities.
    static constexpr float kInputLimit = 8.0f;
    // Output magnitude of one voice above any musical level: beyond it the voice has run away.
    // It is the instrument's own output limit, +30 dBFS; the loudest musical case of the level
    // sweep (talvir-sweep) stays well below it.
    static constexpr float kOutputBound = kOutputLimit;

    // One host input sample as the strings take it: a sample that is not a finite number is
    // silence, and a huge one (a host's feedback loop) is held at kInputLimit, so that input
    // alone cannot drive the strings into infinities; guardOutput stops whatever still runs
    // away.
    static float cleanInput(float x) {
        if (std::fabs(x) <= kInputLimit) {
            return x;
        }
        return std::isfinite(x) ? std::copysign(kInputLimit, x) : 0.0f;
    }
    // Passes one output sample of this voice on unchanged, or, when it is not a finite number
    // or beyond kOutputBound, silences and clears the voice (quench) and answers silence. The
    // rendering loop calls it on every output sample; one comparison in the normal case.
    float guardOutput(float out) {
        if (std::fabs(out) <= kOutputBound) {
            return out;
        }
        quench();
        return 0.0f;
    }
    // Frees the voice and zeroes all its signal memory (lines, body filter, meters, limiter
    // side-chains, filter and smoother states), so that nothing of a runaway survives. A
    // pending note stays and starts at its offset, with its scheduled release.
    void quench();
    // Frees the voice at once (control change 126) and forgets any scheduled release and any
    // hold of the sustain pedal; a pending note still starts.
    void silence();
    // Frees the voice at once, forgets its pending note, zeroes all its signal memory as a
    // quench does and sets its envelopes idle (All Sound Off): nothing of it rings on, not even
    // while a note that comes after waits for its start.
    void clear();
    // True when no signal memory of the voice holds an infinity or a NaN.
    bool hasFiniteState() const;
    // Replaces both strings by lines of size samples (cleared, the voice stopped). When memory
    // runs out the old lines stay and the answer is false.
    bool resizeLines(int size);
    // The host's rate for the envelopes and LFOs, whose times and frequencies are in seconds
    // and hertz.
    void setSampleRate(float rate);
    // A waiting voice this quiet is free; so is any voice this quiet after the grace period.
    static constexpr float kWaitSilence = 1e-5f;
    static constexpr float kSilence = 1e-6f;
    // The grace period at 44.1 kHz; silenceGrace holds one second at the host's rate.
    static constexpr uint32_t kSilenceGrace = 44100;
    uint32_t silenceGrace = kSilenceGrace;
    // The body filter's warp stays inside (0, 1); NaN passes through.
    static float clampWarp(float warp) {
        return warp < 0.0001f ? 0.0001f : (warp > 0.999f ? 0.999f : warp);
    }

    // tick without the output guard: the voice's arithmetic alone.
    float tickWithoutGuard(float inputA, float inputB);
    // Starts the pending note written by the instrument's voice allocation.
    void startPendingNote();
    // The start of every sample: counts the pending note down and starts it when due, and
    // releases a note whose scheduled release has come. Answers false when the voice is free
    // and the sample ends here with an output of 0.
    bool startSample() {
        if (pendingStamp == 0 && releaseCountdown < 0) {
            return currentState != kVoiceFree;
        }
        return startScheduledSample();
    }
    // startSample for a voice with a pending note or a scheduled release.
    bool startScheduledSample();
    // The A-to-B leak signal of this sample: plain smoothing, or the quantizer, hard-sign or
    // noise stage.
    float leakAToB(float yA, float yB, float cut);

    float pan = 0.5f;
    int lineSize;
    CInstrument* owner;
    CDelayLine* lineA = nullptr;
    CDelayLine* lineB = nullptr;
    CBodyFilter* body = nullptr;
    CLfo* lfoA = nullptr;
    CLfo* lfoB = nullptr;
    CLfo* lfoWarp = nullptr;
    CNoiseTable* noise = nullptr;
    CEnvelope* ampEnv = nullptr;
    CEnvelope* morphEnv = nullptr;
    CPeakFollower meterA, meterB;
    CPeakFollower limiterAB, limiterBA;
    float lossA = 0, lossB = 0;
    float dcBA = 0, dcAB = 0;
    float gainA = 0, gainB = 0;
    float leakSmooth = 0;
    float leakHold = 0;
    float currentLevel = 0;
    float levelA = 0, levelB = 0;
    float baseDelayA = 0, baseDelayB = 0;
    float noiseSmooth = 0;
    float offset = 1e-14f;
    float quantSteps = 1, quantStepsInv = 1;
    float velocityGain = 0;
    // Samples since note start; wraps without overflow.
    uint32_t sampleCount = 0;
    // Written by the audio side and by control change 126; read by the parameter side.
    CRelaxed<int32_t> currentState{kVoiceFree};
    int32_t note = 0, detune = 0, velocity = 0;
    // Pending note: pendingStamp non-zero marks one; pendingCountdown -1 means none.
    int32_t pendingStamp = 0, pendingNote = 0, pendingDetune = 0, pendingVelocity = 0;
    int32_t pendingCountdown = -1;
    // Release scheduled by a note-off that came while the note was still pending: the pending
    // note is released this many samples after it starts (-1: none). When the note starts the
    // value moves into releaseCountdown, which counts down to the release sample.
    int32_t pendingRelease = -1;
    int32_t releaseCountdown = -1;
    // Held by the sustain pedal: the sounding note's key is up, and the pedal's lift releases
    // it. pendingHeld marks the same for the pending note and moves into held when it starts.
    bool held = false;
    bool pendingHeld = false;
    // True while the signal memory is all zeros since the last clearing: a quench then has
    // nothing left to clear.
    bool signalsClear = false;
    // How often the guard stopped this voice (for measurements).
    uint32_t quenchCount = 0;

private:
    // Zeroes the lines, the body filter, the meters and the loop, filter and smoother states.
    void clearSignals();
};
