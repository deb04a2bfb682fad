#include "engine/voice_bank.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/body_filter.h"
#include "engine/delay_line.h"
#include "engine/envelope.h"
#include "engine/lfo.h"
#include "engine/noise_table.h"
#include "engine/peak_follower.h"
#include "engine/processor_lanes.h"
#include "engine/voice.h"
#include "instrument/instrument.h"

using namespace voicelanes;

namespace {
// Decided once, when the library loads: the sets this processor runs, then the path a user
// chose with TALVIR_LANES (sse2, avx2, avx512 or voice), never wider than those.
const SProcessorLanes gProcessor = readProcessorLanes();
const CVoiceBank::EPath gChosenPath = CVoiceBank::pathForChoice(std::getenv("TALVIR_LANES"));

LaneStep stepFor(CVoiceBank::EPath path) {
    switch (path) {
    case CVoiceBank::kAvx512:
        return stepAvx512;
    case CVoiceBank::kAvx2:
        return stepAvx2;
    case CVoiceBank::kSse2:
        return stepSse2;
    default:
        return nullptr;
    }
}
} // namespace

CVoiceBank::CVoiceBank(CInstrument* owner, CVoice* const* voiceList)
    : owner(owner), lanes(new SVoiceLanes()), sample(), path(chosenPath()), step(stepFor(path)) {
    // A lane without a voice reads a silent LFO, noise value and line, so that every lane reads
    // alike; loadLane gives a voice's lane the voice's own.
    static const CLfo silent(44100.0f);
    static const float silentNoise = 0.0f;
    for (int i = 0; i < kLanes; ++i) {
        voices[i] = voiceList[i];
        lanes->lfoA.lfo[i] = &silent;
        lanes->lfoB.lfo[i] = &silent;
        lanes->lfoWarp.lfo[i] = &silent;
        lanes->noise.values[i] = &silentNoise;
        lanes->noise.count[i] = 1;
        for (SLineLanes* line : {&lanes->lineA, &lanes->lineB}) {
            line->buffer[i] = line->spare;
            line->size[i] = 4;
        }
    }
    sample.owner = owner;
}

CVoiceBank::~CVoiceBank() {
    delete lanes;
}

CVoiceBank::EPath CVoiceBank::bestPath() {
    return gProcessor.avx512 ? kAvx512 : gProcessor.avx2 ? kAvx2 : kSse2;
}

CVoiceBank::EPath CVoiceBank::chosenPath() {
    return gChosenPath;
}

CVoiceBank::EPath CVoiceBank::pathForChoice(const char* choice) {
    static const struct {
        const char* name;
        EPath path;
    } kChoices[] = {{"voice", kOneVoice}, {"sse2", kSse2}, {"avx2", kAvx2}, {"avx512", kAvx512}};
    const EPath best = bestPath();
    if (choice == nullptr) {
        return best;
    }
    for (const auto& c : kChoices) {
        if (std::strcmp(choice, c.name) == 0) {
            return c.path < best ? c.path : best;
        }
    }
    return best;
}

bool CVoiceBank::pathAvailable(EPath p) {
    switch (p) {
    case kOneVoice:
    case kSse2:
        return true;
    case kAvx2:
        return gProcessor.avx2;
    case kAvx512:
        return gProcessor.avx512;
    default:
        return false;
    }
}

const char* CVoiceBank::pathName(EPath p) {
    static const char* const names[kNumPaths] = {"one voice", "SSE2", "AVX2", "AVX-512"};
    return p >= 0 && p < kNumPaths ? names[p] : "";
}

void CVoiceBank::setPath(EPath p) {
    // The voices take their state back before the path changes.
    endBlock();
    path = pathAvailable(p) ? p : bestPath();
    step = stepFor(path);
}

void CVoiceBank::beginBlock() {
    if (step == nullptr) {
        return;
    }
    for (int i = 0; i < kLanes; ++i) {
        if (voices[i]) {
            loadLane(i);
        }
    }
    inBlock = true;
}

void CVoiceBank::endBlock() {
    if (!inBlock) {
        return;
    }
    for (int i = 0; i < kLanes; ++i) {
        if (voices[i]) {
            storeLane(i);
        }
    }
    inBlock = false;
}

void CVoiceBank::quench(int lane) {
    if (lane < 0 || lane >= kLanes || !voices[lane]) {
        return;
    }
    if (inBlock) {
        storeLane(lane);
    }
    voices[lane]->quench();
    if (inBlock) {
        loadLane(lane);
    }
}

inline bool CVoiceBank::startSample(int lane) {
    CVoice& v = *voices[lane];
    // A note start rewrites much of the voice: it works on the voice's own objects.
    if (v.pendingStamp != 0 && v.pendingCountdown == 0) {
        storeLane(lane);
        const bool sounding = v.startSample();
        loadLane(lane);
        return sounding;
    }
    return v.startSample();
}

inline bool CVoiceBank::tickControls(int i) {
    CVoice& v = *voices[i];
    if (sample.bodyActive) {
        sample.morph[i] = v.morphEnv->advance();
    }
    sample.envelope[i] = v.ampEnv->advance();
    return v.ampEnv->currentStageCode() == kEnvIdle;
}

void CVoiceBank::tick(float inputA, float inputB, int voiceCount, float* output) {
    if (!inBlock) {
        for (int i = 0; i < kLanes; ++i) {
            output[i] = i < voiceCount && voices[i] ? voices[i]->tick(inputA, inputB) : 0.0f;
        }
        return;
    }
    sample.bodyActive = owner->body1On || owner->body2On;
    sample.highQuality = owner->highQuality;
    uint32_t runBits = 0;
    uint32_t waitingBits = 0;
    uint32_t idleBits = 0;
    for (int i = 0; i < kLanes; ++i) {
        const bool runs = i < voiceCount && voices[i] && startSample(i);
        sample.voices[i] = runs ? voices[i] : nullptr;
        if (runs) {
            runBits |= 1u << i;
            waitingBits |= voices[i]->state() == kVoiceWaiting ? 1u << i : 0u;
            voices[i]->signalsClear = false;
            idleBits |= tickControls(i) ? 1u << i : 0u;
        }
    }
    sample.runBits = runBits;
    sample.waitingBits = waitingBits;
    sample.inputA = inputA;
    sample.inputB = inputB;
    step(*lanes, sample);
    for (int i = 0; i < kLanes; ++i) {
        output[i] = sample.output[i];
    }
    // The voices with work at the end of the sample: those the lanes marked, and those whose
    // envelope ended.
    for (uint32_t bits = sample.endBits | idleBits; bits != 0; bits &= bits - 1u) {
        const int i = __builtin_ctz(bits);
        output[i] = endSample(i);
    }
}

float CVoiceBank::endSample(int i) {
    CVoice& v = *voices[i];
    const float level = lanes->level[i];
    if ((sample.waitingBits >> i & 1u) != 0 && level < CVoice::kWaitSilence) {
        v.setState(kVoiceFree);
    }
    if (v.ampEnv->currentStageCode() == kEnvIdle) {
        v.setState(kVoiceFree);
    }
    if (level < CVoice::kSilence && lanes->sampleCount[i] > v.silenceGrace) {
        v.setState(kVoiceFree);
    }
    const float out = sample.output[i];
    if (std::fabs(out) <= CVoice::kOutputBound) {
        return out;
    }
    // A runaway voice is cleared by its own guard.
    storeLane(i);
    const float guarded = v.guardOutput(out);
    loadLane(i);
    return guarded;
}

void CVoiceBank::loadLane(int i) {
    CVoice& v = *voices[i];
    SVoiceLanes& l = *lanes;
    l.lossA[i] = v.lossA;
    l.lossB[i] = v.lossB;
    l.dcBA[i] = v.dcBA;
    l.dcAB[i] = v.dcAB;
    l.gainA[i] = v.gainA;
    l.gainB[i] = v.gainB;
    l.leakSmooth[i] = v.leakSmooth;
    l.leakHold[i] = v.leakHold;
    l.level[i] = v.currentLevel;
    l.levelA[i] = v.levelA;
    l.levelB[i] = v.levelB;
    l.baseDelayA[i] = v.baseDelayA;
    l.baseDelayB[i] = v.baseDelayB;
    l.noiseSmooth[i] = v.noiseSmooth;
    l.offset[i] = v.offset;
    l.velocityGain[i] = v.velocityGain;
    l.quantSteps[i] = v.quantSteps;
    l.quantStepsInv[i] = v.quantStepsInv;
    l.sampleCount[i] = v.sampleCount;
    l.silenceGrace[i] = v.silenceGrace;

    auto follower = [i](SFollowerLanes& to, const CPeakFollower& from) {
        to.level[i] = from.currentLevel;
        to.attack[i] = from.attack;
        to.release[i] = from.release;
        to.offset[i] = from.offset;
    };
    follower(l.meterA, v.meterA);
    follower(l.meterB, v.meterB);
    follower(l.limiterAB, v.limiterAB);
    follower(l.limiterBA, v.limiterBA);

    auto line = [i](SLineLanes& to, const CDelayLine& from) {
        to.writeIndex[i] = from.writeIndex;
        to.readIndex[i] = from.readIndex;
        to.size[i] = from.size;
        to.integerDelay[i] = from.integerDelay;
        to.fraction[i] = from.fraction;
        to.d[i] = from.d;
        to.d1[i] = from.d1;
        to.d2[i] = from.d2;
        to.d3[i] = from.d3;
        to.h0[i] = from.h0;
        to.h1[i] = from.h1;
        to.h2[i] = from.h2;
        to.h3[i] = from.h3;
        to.output[i] = from.output;
        to.buffer[i] = from.buffer;
    };
    line(l.lineA, *v.lineA);
    line(l.lineB, *v.lineB);

    auto lfo = [i](SLfoLanes& to, const CLfo* from) {
        to.phase[i] = from->phase;
        to.lfo[i] = from;
    };
    lfo(l.lfoA, v.lfoA);
    lfo(l.lfoB, v.lfoB);
    lfo(l.lfoWarp, v.lfoWarp);
    l.noise.position[i] = v.noise->position;
    l.noise.count[i] = v.noise->count;
    l.noise.values[i] = v.noise->values;

    const CBodyFilter& f = *v.body;
    SBodyLanes& b = l.body;
    b.phase[i] = f.phase;
    b.order[i] = f.order;
    b.backwardDue[i] = 0;
    b.sampleCount[i] = f.sampleCount;
    b.gain[i] = f.gain;
    b.output[i] = f.output;
    b.mu[i] = f.mu;
    b.sigma[i] = f.sigma;
    const int n = f.capacity < kBodyCapacity ? f.capacity : kBodyCapacity;
    const double* read = f.phase != 0 ? f.stateX : f.stateY;
    for (int k = 0; k < n; ++k) {
        b.setA[k][i] = f.setA[k];
        b.setB[k][i] = f.setB[k];
        b.state[k][i] = read[k];
        b.coef[k][i] = f.coef[k];
    }
}

void CVoiceBank::finishBody(int i) {
    // The backward pass of CBodyFilter::tick that the lane still owes for its last sample, on
    // the coefficients and state that sample left (the lane step runs it one sample late).
    SBodyLanes& b = lanes->body;
    if (b.backwardDue[i] == 0) {
        return;
    }
    b.backwardDue[i] = 0;
    const double lambda = b.backwardLambda[i];
    const double r0 = b.state[0][i];
    double a = b.backwardY[i] + lambda * r0;
    double yy = b.backwardY[i];
    double f = r0;
    double g = b.coef[0][i];
    for (int k = 1; k < b.order[i] && k < kBodyCapacity; ++k) {
        const double rk = b.state[k][i];
        const double dd = f - lambda * a;
        const double w = dd + lambda * rk - g * yy;
        b.state[k][i] = w;
        yy = yy - g * dd;
        a = w;
        g = b.coef[k][i];
        f = rk;
    }
}

void CVoiceBank::storeLane(int i) {
    finishBody(i);
    CVoice& v = *voices[i];
    const SVoiceLanes& l = *lanes;
    v.lossA = l.lossA[i];
    v.lossB = l.lossB[i];
    v.dcBA = l.dcBA[i];
    v.dcAB = l.dcAB[i];
    v.gainA = l.gainA[i];
    v.gainB = l.gainB[i];
    v.leakSmooth = l.leakSmooth[i];
    v.leakHold = l.leakHold[i];
    v.currentLevel = l.level[i];
    v.levelA = l.levelA[i];
    v.levelB = l.levelB[i];
    v.baseDelayA = l.baseDelayA[i];
    v.baseDelayB = l.baseDelayB[i];
    v.noiseSmooth = l.noiseSmooth[i];
    v.offset = l.offset[i];
    v.velocityGain = l.velocityGain[i];
    v.quantSteps = l.quantSteps[i];
    v.quantStepsInv = l.quantStepsInv[i];
    v.sampleCount = l.sampleCount[i];

    auto follower = [i](CPeakFollower& to, const SFollowerLanes& from) {
        to.currentLevel = from.level[i];
        to.attack = from.attack[i];
        to.release = from.release[i];
        to.offset = from.offset[i];
    };
    follower(v.meterA, l.meterA);
    follower(v.meterB, l.meterB);
    follower(v.limiterAB, l.limiterAB);
    follower(v.limiterBA, l.limiterBA);

    auto line = [i](CDelayLine& to, const SLineLanes& from) {
        to.writeIndex = from.writeIndex[i];
        to.readIndex = from.readIndex[i];
        to.integerDelay = from.integerDelay[i];
        to.fraction = from.fraction[i];
        to.d = from.d[i];
        to.d1 = from.d1[i];
        to.d2 = from.d2[i];
        to.d3 = from.d3[i];
        to.h0 = from.h0[i];
        to.h1 = from.h1[i];
        to.h2 = from.h2[i];
        to.h3 = from.h3[i];
        to.output = from.output[i];
    };
    line(*v.lineA, l.lineA);
    line(*v.lineB, l.lineB);
    v.lfoA->phase = l.lfoA.phase[i];
    v.lfoB->phase = l.lfoB.phase[i];
    v.lfoWarp->phase = l.lfoWarp.phase[i];
    v.noise->position = l.noise.position[i];

    CBodyFilter& f = *v.body;
    const SBodyLanes& b = l.body;
    f.phase = b.phase[i];
    f.order = b.order[i];
    f.sampleCount = b.sampleCount[i];
    f.gain = b.gain[i];
    f.output = b.output[i];
    f.mu = b.mu[i];
    f.sigma = b.sigma[i];
    const int n = f.capacity < kBodyCapacity ? f.capacity : kBodyCapacity;
    // The filter reads the lanes' state next. The array it writes next holds no value it reads
    // (entries past the order and entry 0 stay as cleared at the note start): both get the
    // state, so that a check of the signal memory sees what the lanes hold.
    for (int k = 0; k < n; ++k) {
        f.setA[k] = b.setA[k][i];
        f.setB[k] = b.setB[k][i];
        f.stateX[k] = b.state[k][i];
        f.stateY[k] = b.state[k][i];
        f.coef[k] = b.coef[k][i];
    }
}
