#include "engine/voice.h"

#include <cmath>

#include "engine/body_filter.h"
#include "engine/body_types.h"
#include "engine/delay_line.h"
#include "engine/envelope.h"
#include "engine/lfo.h"
#include "engine/noise_table.h"
#include "engine/random.h"
#include "engine/string_blocks.h"
#include "instrument/instrument.h"

namespace {
constexpr int kNoiseCount = 44100;
constexpr int kBodyCapacity = 30;
constexpr float kStartDelay = 400.0f;
constexpr float kDelayTrim = 1.3f; // the float 1.29999995
constexpr double kCentRatio = 1.0005777895;
constexpr float kWaitFade = 0.98f;
constexpr float kLimiterCoef = 0.95f;
constexpr float kMeterFloor = 1e-13f;

// (4 v^2)^2 seconds: the time curve of every envelope parameter.
float envelopeSeconds(float v) {
    const float t = 4.0f * v * v;
    return t * t;
}

float lfoHertz(float v) {
    return v * v * 200.0f;
}
} // namespace

CVoice::CVoice(CInstrument* owner, int lineSize) : lineSize(lineSize), owner(owner) {
    const float rate = owner->sampleRate;
    lineA = new CDelayLine(lineSize);
    lineB = new CDelayLine(lineSize);
    noise = new CNoiseTable(kNoiseCount);
    body = new CBodyFilter(kBodyCapacity);
    body->setOrder(owner->filterOrder);
    body->setGain(owner->paramValues[kParamResonance]);
    body->setUpdateInterval(8);
    lfoA = new CLfo(rate);
    lfoB = new CLfo(rate);
    lfoWarp = new CLfo(rate);
    lfoA->setShape(kLfoTriangle);
    lfoB->setShape(kLfoTriangle);
    lfoWarp->setShape(kLfoTriangle);
    lfoA->setFrequency(0.2f);
    lfoB->setFrequency(0.1f);
    lfoWarp->setFrequency(0.1f);
    ampEnv = new CEnvelope(static_cast<int>(rate));
    morphEnv = new CEnvelope(static_cast<int>(rate));

    leakHold = noiseSmooth = 0;
    lineA->setDelay(kStartDelay);
    lineB->setDelay(kStartDelay);
    // The lines start cleared so that a stray read never meets uninitialised
    // memory.
    lineA->clear();
    lineB->clear();

    loadBody(1, 1);
    loadBody(0, 0);

    pendingCountdown = -1;
    pendingStamp = 0;
    currentState = kVoiceFree;
    offset = 1e-14f;
}

CVoice::~CVoice() {
    delete lineA;
    delete lineB;
    delete body;
    delete lfoA;
    delete lfoB;
    delete lfoWarp;
    delete noise;
    delete ampEnv;
    delete morphEnv;
}

void CVoice::setParameter(int index, float value) {
    (void)index;
    (void)value;
}

void CVoice::startPendingNote() {
    note = pendingNote;
    detune = pendingDetune;
    velocity = pendingVelocity;
    pendingStamp = pendingNote = pendingDetune = pendingVelocity = 0;
    pendingCountdown = -1;
    noteOn(note, static_cast<float>(velocity) / 127.0f, owner->paramValues[kParamBright]);
    // A note-off that came while this note was pending releases it where the note-off fell.
    releaseCountdown = pendingRelease;
    pendingRelease = -1;
    held = pendingHeld;
    pendingHeld = false;
}

void CVoice::noteOn(int noteNumber, float noteVelocity, float bright) {
    (void)bright;
    const CRelaxed<float>* p = owner->paramValues;

    lossA = lossB = dcBA = dcAB = 0;
    velocityGain = 1.0f - p[kParamVelToVol] + noteVelocity;
    gainA = p[kParamGainA];
    gainB = p[kParamGainB];

    const float f = static_cast<float>(owner->tuningMap.frequency(noteNumber & 127) *
                                       std::pow(kCentRatio, static_cast<double>(detune)));
    const float rate = owner->sampleRate;
    baseDelayA = rate / f - kDelayTrim;
    baseDelayB = rate / (f * owner->detuneFactor) - kDelayTrim;

    const uint32_t seed = static_cast<uint32_t>(owner->sampleCounter) +
                          static_cast<uint32_t>(static_cast<int>(200.0f * noteVelocity)) +
                          static_cast<uint32_t>(noteNumber);
    talvir::srand(seed);
    const int r = talvir::rand();
    pan = (static_cast<float>(r % 1000) * 0.001f - 0.5f) * p[kParamRandomPan] + 0.5f;
    // Random Pan beyond 0..1 could throw the share past the outputs: it stays a share.
    pan = std::fmin(std::fmax(pan, 0.0f), 1.0f);

    // Negative lengths (notes above sampleRate / 1.3) and a nonsensical host rate
    // become 0.
    if (!(baseDelayA > 0.0f)) {
        baseDelayA = 0.0f;
    }
    if (!(baseDelayB > 0.0f)) {
        baseDelayB = 0.0f;
    }

    lfoA->setFrequency(lfoHertz(p[kParamLfoAFreq]));
    lfoB->setFrequency(lfoHertz(p[kParamLfoBFreq]));
    lfoWarp->setFrequency(lfoHertz(p[kParamLfoWarpFreq]));

    lineA->setDelay(baseDelayA);
    lineB->setDelay(baseDelayB);
    lineA->clear();
    lineB->clear();

    const float resonance = p[kParamResonance];
    body->setOrder(owner->filterOrder);
    body->setGain(resonance);
    body->clear();
    loadBody(1, 1);
    loadBody(0, 0);
    body->computeCoefficients(p[kParamWarp], resonance, 1e-7);

    ampEnv->setTimes(EnvelopeTimes{envelopeSeconds(p[kParamAttack]), 0.0f, 0.99f,
                                   envelopeSeconds(p[kParamRelease])});
    ampEnv->trigger();
    morphEnv->setTimes(EnvelopeTimes{envelopeSeconds(p[kParamFilterAttack]),
                                     envelopeSeconds(p[kParamFilterDecay]), p[kParamFilterSustain],
                                     envelopeSeconds(p[kParamFilterRelease])});
    morphEnv->trigger();

    leakSmooth = 0;
    quantSteps = p[kParamQuantizeNoise] * 255.0f + 1.0f;
    quantStepsInv = 1.0f / quantSteps;

    limiterAB.setRelease(kLimiterCoef);
    limiterAB.setAttack(kLimiterCoef);
    limiterBA.setRelease(kLimiterCoef);
    limiterBA.setAttack(kLimiterCoef);

    currentState = kVoicePlaying;
    sampleCount = 0;
}

float CVoice::leakAToB(float yA, float yB, float cut) {
    if (!owner->quantizeNoiseOn || levelB <= kMeterFloor) {
        leakSmooth = yA + cut * (leakSmooth - yA) + offset;
        return leakSmooth * owner->leakABSquared;
    }
    float e;
    if (owner->highQuality || sampleCount % 4 == 0) {
        const float qn = owner->paramValues[kParamQuantizeNoise];
        if (qn > 0.0f && qn < 0.5f) {
            e = std::copysign(
                std::ceil(std::fabs(quantSteps * yB / levelA)) * quantStepsInv * levelA, yA);
        } else if (qn <= 0.0f) {
            e = std::copysign(levelA, yA);
        } else {
            const float n = std::copysign(noise->next(), yA);
            noiseSmooth = n + cut * (noiseSmooth - n);
            e = yA + noiseSmooth * owner->quantizeNoiseScale * levelB;
        }
        e = e * owner->leakABSquared;
        leakHold = e;
    } else {
        e = leakHold;
    }
    leakSmooth = e + cut * (leakSmooth - e) + offset;
    return leakSmooth;
}

bool CVoice::startScheduledSample() {
    if (pendingStamp != 0) {
        if (pendingCountdown == 0) {
            startPendingNote();
        } else if (pendingCountdown > 0) {
            currentState = kVoiceWaiting;
            --pendingCountdown;
        }
    }
    if (currentState == kVoiceFree) {
        return false;
    }
    if (releaseCountdown >= 0) {
        // The scheduled release acts at the start of its sample, before anything else ticks.
        if (releaseCountdown == 0) {
            ampEnv->release();
            morphEnv->release();
        }
        --releaseCountdown;
    }
    return true;
}

float CVoice::tick(float inputA, float inputB) {
    return guardOutput(tickWithoutGuard(inputA, inputB));
}

// One sample of the voice. CVoiceBank (voice_bank_step.inc) runs the same steps for eight
// voices side by side and must stay bit for bit equal to this.
float CVoice::tickWithoutGuard(float inputA, float inputB) {
    if (!startSample()) {
        return 0.0f;
    }
    signalsClear = false;
    const CInstrument& in = *owner;
    const CRelaxed<float>* p = in.paramValues;

    // The strings' outputs plus the inputs, saturated and loss-filtered.
    float a = lineA->lastOutput() + inputA;
    float b = lineB->lastOutput() + inputB;
    a = saturate(a, in.satACubed);
    b = saturate(b, in.satBCubed);
    const float yA = lossFilter(lossA, a, in.cutoffACoef);
    const float yB = lossFilter(lossB, b, in.cutoffBCoef);

    levelA = meterA.tick(yA);
    levelB = meterB.tick(yB);
    const float mixC = in.mixComplement;
    currentLevel = levelA + (levelB - levelA) * mixC;

    // The two leak signals, limited.
    const float cut = 1.0f - p[kParamLeakageCut];
    float lab = leakAToB(yA, yB, cut);
    float lba = yB * in.leakBASquared;
    lab = leakLimit(limiterAB, lab);
    lba = leakLimit(limiterBA, lba);

    const bool waiting = currentState == kVoiceWaiting;
    if (waiting) {
        gainA *= kWaitFade;
        gainB *= kWaitFade;
    }
    if (waiting && currentLevel < kWaitSilence) {
        currentState = kVoiceFree;
    }

    // Body placement: on the output, in the B-to-A leak or in the A-to-B leak.
    const bool leakActive = in.leakABOn || in.leakBAOn;
    const bool bodyActive = in.body1On || in.body2On;
    float warp = 0.0f;
    float morph = 0.0f;
    if (bodyActive) {
        warp = clampWarp(lfoWarp->tick() * p[kParamLfoWarpAmp] * 0.5f + in.warpCurrent);
        morph = morphEnv->tick();
    }
    const float mix = a + (b - a) * mixC;
    const float position = p[kParamFilterPos];
    const bool onOutput = position >= kFilterPosOutput;
    const bool inLeakBA = !onOutput && position > kFilterPosLeakBA;
    if (leakActive) {
        lba = dcBlock(dcBA, lba);
        lab = dcBlock(dcAB, lab);
    }

    // Feed the lines and form the output.
    const float lineBFeed = p[kParamPolarityB] > 0.5f ? yB * gainB : -yB * gainB;
    float out;
    if (onOutput) {
        lineA->tick(yA * gainA + offset + lba);
        lineB->tick(lineBFeed + offset + lab);
        if (bodyActive) {
            out = static_cast<float>(body->tick(mix + offset, warp, morph) * velocityGain);
        } else {
            out = mix * velocityGain;
        }
    } else {
        if (bodyActive) {
            if (inLeakBA) {
                lba = static_cast<float>(body->tick(lba + offset, warp, morph));
            } else {
                lab = static_cast<float>(body->tick(lab + offset, warp, morph));
            }
        }
        lba = clampLeak(lba);
        lab = clampLeak(lab);
        // In the leak placements B-to-A leakage enters line A with inverted sign.
        lineA->tick(yA * gainA - lba + offset);
        lineB->tick(lineBFeed + offset + lab);
        out = mix * velocityGain;
    }

    out = out * ampEnv->tick();
    if (ampEnv->stage() == kEnvIdle) {
        currentState = kVoiceFree;
    }

    // The string lengths follow the LFOs and the pitch bend.
    sampleCount += 1;
    if (in.highQuality || sampleCount % 8 == 0) {
        const float bend = in.bendCurrent;
        if (baseDelayA > 0.0f) {
            lineA->setDelay((lfoA->tick() * p[kParamLfoAAmp] + 1.0f) * bend * baseDelayA);
        }
        if (baseDelayB > 0.0f) {
            lineB->setDelay((lfoB->tick() * p[kParamLfoBAmp] + 1.0f) * bend * baseDelayB);
        }
    } else {
        lfoA->tick();
        lfoB->tick();
    }

    offset = -offset;
    if (currentLevel < kSilence && sampleCount > silenceGrace) {
        currentState = kVoiceFree;
    }
    return out;
}

void CVoice::stop(bool clearAll) {
    silence();
    if (!clearAll) {
        return;
    }
    note = detune = velocity = 0;
    pendingStamp = pendingNote = pendingDetune = pendingVelocity = 0;
    pendingCountdown = -1;
    clearSignals();
}

void CVoice::silence() {
    currentState = kVoiceFree;
    pendingRelease = -1;
    releaseCountdown = -1;
    held = pendingHeld = false;
}

void CVoice::clear() {
    stop(false);
    quench();
    ampEnv->clear();
    morphEnv->clear();
    note = detune = velocity = 0;
    pendingStamp = pendingNote = pendingDetune = pendingVelocity = 0;
    pendingCountdown = -1;
}

void CVoice::quench() {
    currentState = kVoiceFree;
    releaseCountdown = -1;
    if (signalsClear) {
        return;
    }
    clearSignals();
    limiterAB.clear();
    limiterBA.clear();
    leakHold = 0;
    signalsClear = true;
    ++quenchCount;
}

bool CVoice::resizeLines(int size) {
    CDelayLine* a = CDelayLine::create(size);
    CDelayLine* b = a ? CDelayLine::create(size) : nullptr;
    if (!b) {
        delete a;
        return false;
    }
    stop(true);
    delete lineA;
    delete lineB;
    lineA = a;
    lineB = b;
    lineSize = a->getSize();
    lineA->setDelay(kStartDelay);
    lineB->setDelay(kStartDelay);
    return true;
}

void CVoice::setSampleRate(float rate) {
    // A second of silence after the note start frees the voice, at any rate.
    if (rate >= 1.0f && rate <= 1.0e7f) {
        silenceGrace = static_cast<uint32_t>(rate);
    }
    ampEnv->setSampleRate(rate);
    morphEnv->setSampleRate(rate);
    lfoA->setSampleRate(rate);
    lfoB->setSampleRate(rate);
    lfoWarp->setSampleRate(rate);
}

bool CVoice::hasFiniteState() const {
    const float values[] = {lossA,
                            lossB,
                            dcBA,
                            dcAB,
                            leakSmooth,
                            leakHold,
                            noiseSmooth,
                            currentLevel,
                            levelA,
                            levelB,
                            meterA.level(),
                            meterB.level(),
                            limiterAB.level(),
                            limiterBA.level()};
    for (float v : values) {
        if (!std::isfinite(v)) {
            return false;
        }
    }
    return lineA->isFinite() && lineB->isFinite() && body->isFinite();
}

void CVoice::clearSignals() {
    lineA->clear();
    lineB->clear();
    body->clear();
    meterA.clear();
    meterB.clear();
    lossA = lossB = dcBA = dcAB = 0;
    leakSmooth = noiseSmooth = 0;
    currentLevel = levelA = levelB = 0;
}

void CVoice::loadBody(int which, int target) {
    const float v =
        which != 0 ? owner->paramValues[kParamBodyType1] : owner->paramValues[kParamBodyType2];
    int code = 0;
    const float scaled = std::floor(12.0f * v);
    if (scaled > 0.0f) { // NaN and negative values select "None"
        code = scaled >= 11.0f ? 11 : static_cast<int>(scaled);
    }
    int order = owner->filterOrder;
    order = order < 1 ? 1 : (order > kBodyCapacity ? kBodyCapacity : order);

    const double* source;
    if (code <= 8) {
        source = kBodyShapeTables[code];
    } else if (code == 9) {
        source = kBodyShapeTables[talvir::rand() % kNumBodyShapes];
    } else {
        double* table = owner->getBodyTable(which != 0);
        const int seed = code == 10 ? static_cast<int>(static_cast<uint32_t>(owner->sampleCounter) +
                                                       static_cast<uint32_t>(which))
                                    : note;
        fillRandomBody(table, seed, order);
        source = table;
    }
    body->loadCoefficients(source, order, target);
}
