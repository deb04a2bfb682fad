#pragma once
#include <cstdint>

class CVoice;
class CInstrument;
class CLfo;

// The per-sample state of eight voices laid out side by side, one vector lane per voice, for
// the voice bank. Each field holds what the voice of that lane holds in its own objects; the
// bank copies it in and out around everything that runs per voice (note starts, the end of a
// block).
namespace voicelanes {

constexpr int kLanes = 8;
constexpr int kBodyCapacity = 30;

typedef float FloatLanes __attribute__((vector_size(32)));
typedef int32_t IntLanes __attribute__((vector_size(32)));
typedef uint32_t CountLanes __attribute__((vector_size(32)));
typedef double DoubleLanes __attribute__((vector_size(64)));
typedef int64_t WideMask __attribute__((vector_size(64)));

// A peak follower per lane.
struct SFollowerLanes {
    FloatLanes level, attack, release, offset;
};

// A delay line per lane; buffers stay with the voice's line. A lane without a voice has the
// spare buffer.
struct SLineLanes {
    IntLanes writeIndex, readIndex, size, integerDelay;
    FloatLanes fraction, d, d1, d2, d3, h0, h1, h2, h3, output;
    float* buffer[kLanes];
    float spare[4];
};

// An LFO per lane: the phase runs in the lanes, the step per sample and the table are read
// from the voice's LFO each sample (another thread may set them).
struct SLfoLanes {
    CountLanes phase;
    const CLfo* lfo[kLanes];
};

// A noise table per lane: the position runs in the lanes, the values stay with the voice's
// table.
struct SNoiseLanes {
    IntLanes position, count;
    const float* values[kLanes];
};

// A body filter per lane; the arrays are indexed [coefficient][lane]. The filter alternates
// two state arrays, reading one and writing the other; the lanes hold the one it reads next
// and update it in place (each step reads its entry before it writes it).
//
// The backward pass of a sample, which writes the state, runs in the next sample's step,
// beside that sample's forward pass (which reads each entry just after the backward pass
// wrote it), so that the two dependency chains overlap. The lanes in backwardDue still owe
// that pass, with the output and warp of their last sample (backwardY, backwardLambda); their
// state and coefficients hold what the pass reads.
struct SBodyLanes {
    IntLanes phase, order, backwardDue;
    CountLanes sampleCount;
    DoubleLanes gain, output, mu, sigma, backwardY, backwardLambda;
    DoubleLanes setA[kBodyCapacity], setB[kBodyCapacity];
    DoubleLanes state[kBodyCapacity], coef[kBodyCapacity];
};

struct alignas(64) SVoiceLanes {
    FloatLanes lossA, lossB, dcBA, dcAB, gainA, gainB;
    FloatLanes leakSmooth, leakHold, level, levelA, levelB;
    FloatLanes baseDelayA, baseDelayB, noiseSmooth, offset, velocityGain;
    FloatLanes quantSteps, quantStepsInv;
    CountLanes sampleCount, silenceGrace;
    SFollowerLanes meterA, meterB, limiterAB, limiterBA;
    SLineLanes lineA, lineB;
    SLfoLanes lfoA, lfoB, lfoWarp;
    SNoiseLanes noise;
    SBodyLanes body;
};

// What one sample of the lanes needs from the voices' own objects, which the bank ticks before
// the lanes run: the voices (null where a lane does not run this sample), the inputs, and the
// values of the envelopes. The lane step writes each lane's output sample, and marks the lanes
// whose voice has work at the end of the sample (silence, a runaway output) for the bank.
struct SLaneSample {
    CInstrument* owner;
    CVoice* voices[kLanes];
    // Bit i for lane i: the lanes that run this sample, and those of waiting voices.
    uint32_t runBits, waitingBits;
    bool bodyActive, highQuality;
    float inputA, inputB;
    FloatLanes morph, envelope;
    FloatLanes output;
    uint32_t endBits;
};

typedef void (*LaneStep)(SVoiceLanes& lanes, SLaneSample& sample);

// The lane step compiled for each instruction set (voice_bank_paths.cpp).
void stepSse2(SVoiceLanes& lanes, SLaneSample& sample);
void stepAvx2(SVoiceLanes& lanes, SLaneSample& sample);
void stepAvx512(SVoiceLanes& lanes, SLaneSample& sample);

} // namespace voicelanes
