#include "editor/editor_layout.h"

namespace {
constexpr CRectangle at(int32_t x, int32_t y) {
    return CRectangle{x, y, 0, 0};
}
} // namespace

const SGroupLayout kGroupLayouts[kNumGroups] = {
    {"Main", {10, 130, 130, 303}},     {"LFOs", {140, 210, 490, 303}},
    {"String A", {140, 10, 490, 103}}, {"String B", {140, 110, 490, 203}},
    {"Filter", {500, 20, 840, 193}},   {"Misc", {500, 210, 840, 303}},
};

// clang-format off
const SUnitLayout kUnitLayouts[kNumUnits] = {
    {kGroupMain, EUnitKind::dial, "Volume", kParamVolume, at(15, 15), {}, {}},
    {kGroupMain, EUnitKind::dial, "Bright", kParamBright, at(65, 15), {}, {}},
    {kGroupMain, EUnitKind::dial, "Attack", kParamAttack, at(15, 95), {}, {}},
    {kGroupMain, EUnitKind::dial, "Release", kParamRelease, at(65, 95), {}, {}},

    {kGroupLfos, EUnitKind::dial, "A Freq", kParamLfoAFreq, at(15, 15), {}, {}},
    {kGroupLfos, EUnitKind::dial, "A Amp", kParamLfoAAmp, at(65, 15), {}, {}},
    {kGroupLfos, EUnitKind::dial, "B Freq", kParamLfoBFreq, at(115, 15), {}, {}},
    {kGroupLfos, EUnitKind::dial, "B Amp", kParamLfoBAmp, at(165, 15), {}, {}},
    {kGroupLfos, EUnitKind::dial, "Wrp F", kParamLfoWarpFreq, at(240, 15), {}, {}},
    {kGroupLfos, EUnitKind::dial, "Wrp A", kParamLfoWarpAmp, at(290, 15), {}, {}},

    {kGroupStringA, EUnitKind::dial, "Decay", kParamGainA, at(15, 15), {}, {}},
    {kGroupStringA, EUnitKind::dial, "Cutoff", kParamCutoffA, at(65, 15), {}, {}},
    {kGroupStringA, EUnitKind::dial, "Saturation", kParamSaturationA, at(115, 15), {}, {}},
    {kGroupStringA, EUnitKind::dial, "Coupling", kParamLeakAB, at(190, 15), {}, {}},
    {kGroupStringA, EUnitKind::dial, "Quantize", kParamQuantizeNoise, at(240, 15), {}, {}},
    {kGroupStringA, EUnitKind::dial, "Cpl Cutoff", kParamLeakageCut, at(290, 15), {}, {}},

    {kGroupStringB, EUnitKind::dial, "Decay", kParamGainB, at(15, 15), {}, {}},
    {kGroupStringB, EUnitKind::dial, "Cutoff", kParamCutoffB, at(65, 15), {}, {}},
    {kGroupStringB, EUnitKind::dial, "Saturation", kParamSaturationB, at(115, 15), {}, {}},
    {kGroupStringB, EUnitKind::dial, "Detune", kParamDetuneB, at(165, 15), {}, {}},
    {kGroupStringB, EUnitKind::segments, "Polarity", kParamPolarityB, {209, 15, 259, 27},
     {215, 39, 253, 65}, {"- ive", "+ ive", nullptr}},
    {kGroupStringB, EUnitKind::dial, "Coupling", kParamLeakBA, at(290, 15), {}, {}},

    {kGroupFilter, EUnitKind::fader, "Mix", kParamMix, {15, 15, 45, 163}, {}, {}},
    {kGroupFilter, EUnitKind::segments, "Flt. Pos.", kParamFilterPos, {49, 15, 99, 27},
     {55, 32, 93, 71}, {"A > B", "B > A", "Output"}},
    {kGroupFilter, EUnitKind::dial, "Filter 1", kParamBodyType1, at(130, 15), {}, {}},
    {kGroupFilter, EUnitKind::dial, "Filter 2", kParamBodyType2, at(180, 15), {}, {}},
    {kGroupFilter, EUnitKind::dial, "Warp", kParamWarp, at(230, 15), {}, {}},
    {kGroupFilter, EUnitKind::dial, "Res.", kParamResonance, at(280, 15), {}, {}},
    {kGroupFilter, EUnitKind::dial, "Order", kParamFilterOrder, at(55, 95), {}, {}},
    {kGroupFilter, EUnitKind::dial, "Attack", kParamFilterAttack, at(130, 95), {}, {}},
    {kGroupFilter, EUnitKind::dial, "Decay", kParamFilterDecay, at(180, 95), {}, {}},
    {kGroupFilter, EUnitKind::dial, "Sustain", kParamFilterSustain, at(230, 95), {}, {}},
    {kGroupFilter, EUnitKind::dial, "Release", kParamFilterRelease, at(280, 95), {}, {}},

    {kGroupMisc, EUnitKind::segments, "Quality", kParamQuality, {9, 15, 59, 27},
     {15, 39, 53, 65}, {"normal", "high", nullptr}},
    {kGroupMisc, EUnitKind::dial, "Voices", kParamPolyphony, at(105, 15), {}, {}},
    {kGroupMisc, EUnitKind::dial, "Rand Pan", kParamRandomPan, at(180, 15), {}, {}},
    {kGroupMisc, EUnitKind::dial, "Vel > Vol", kParamVelToVol, at(230, 15), {}, {}},
    {kGroupMisc, EUnitKind::dial, "Vel > Brt", kParamVelToBright, at(280, 15), {}, {}},
};
// clang-format on
