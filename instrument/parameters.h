#pragma once

// Parameter indices: every value is a float in 0..1.
enum {
    kParamBright = 0,
    kParamAttack,
    kParamRelease,
    kParamCutoffA,
    kParamGainA,
    kParamSaturationA,
    kParamLfoAFreq,
    kParamLfoAAmp,
    kParamLeakAB,
    kParamQuantizeNoise,
    kParamLeakageCut,
    kParamPolarityB,
    kParamDetuneB,
    kParamCutoffB,
    kParamGainB,
    kParamSaturationB,
    kParamLfoBFreq,
    kParamLfoBAmp,
    kParamLeakBA,
    kParamFilterPos,
    kParamFilterOrder,
    kParamResonance,
    kParamWarp,
    kParamLfoWarpFreq,
    kParamLfoWarpAmp,
    kParamBodyType1,
    kParamBodyType2,
    kParamFilterAttack,
    kParamFilterDecay,
    kParamFilterSustain,
    kParamFilterRelease,
    kParamRandomPan,
    kParamVelToVol,
    kParamVelToBright,
    kParamMix,
    kParamVolume,
    kParamPolyphony,
    kParamQuality,
    kNumParams,
    // Not a parameter: 1.0 asks for a tuning file, -1.0 reloads the program's tuning file.
    kParamTuningCommand = 39,
};

// Number of body types a body type parameter selects (codes 0..12; 12 only at exactly 1.0).
constexpr int kNumBodyCodes = 13;

// Engine quantities derived from parameter values, each clamped to the range its user indexes.
int voiceLimitFor(float value);        // Polyphony: 1..8
int filterOrderFor(float value);       // Flt. Ord: 1..30
int bodyCodeFor(float value);          // BdyType: 0..12
float quantizedBodyValue(float value); // the middle of the value's body type interval
// Filter Pos places the body filter in the leakage from A to B up to a third, in the leakage
// from B to A below two thirds, on the output from there.
constexpr float kFilterPosLeakBA = 1.0f / 3.0f; // 0.33333334
constexpr float kFilterPosOutput = 2.0f / 3.0f; // 0.6666667
// Switches: parameters whose values play as a few settings (Line B Polarity and Quality: two,
// Filter Pos: three). Every format shows a switch by its settings; these name them.
// Settings past the first: 1 or 2 for a switch, 0 for any other parameter.
int switchStepCount(int index);
// The setting a value plays as, 0..switchStepCount(index) (0 for a parameter that is no switch).
int switchStepOf(int index, float value);
// The value that stands for a setting: step / switchStepCount (0, 0.5, 1), played as that setting.
float switchStepValue(int index, int step);
// The value of the setting a switch's value plays as; any other parameter's value unchanged.
float switchSettingValue(int index, float value);
// A parameter value held to 0..1 (NaN passes: callers keep the old value instead).
inline float heldParameterValue(float value) {
    return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
}
