/*
 * Checks the instrument's parameter interface: the name, label and display text each index gives,
 * the switch helpers that turn a 0..1 value into a step, a setting, a value and a text, and what
 * setParameter stores and derives. Each case sets a value through setParameter and then reads back
 * text, the stored value or derived fields, so the cases rely on setParameter updating those
 * fields at once. Out-of-range indices and huge, infinite and NaN values are covered as well.
 */
#include <cmath>
#include <limits>

#include "instrument/parameter_texts.h"
#include "tests/instrument/instrument_fixture.h"

namespace {

using ParameterTexts = InstrumentTest;

// One row of the text table: the index, the value set first and the three texts expected after it;
// the name itself can follow the value, as index 9 shows with Noise and Quantize.
struct STextCase {
    int index;
    float value;
    const char* name;
    const char* label;
    const char* display;
};

TEST_F(ParameterTexts, NameLabelAndDisplayOfEachKind) {
    const STextCase cases[] = {
        {0, 0.25f, " Bright ", "        ", "0.2500"},
        {1, 0.5f, " Attack ", "    s   ", "4.0000"},
        {6, 0.5f, "LFO A Freq", "untouched", "50.00 Hz"},
        {6, 0.05f, "LFO A Freq", "untouched", "0.500 Hz"},
        {6, 0.005f, "LFO A Freq", "untouched", "0.0050 Hz"},
        {6, 1.0f, "LFO A Freq", "untouched", "200.0 Hz"},
        {8, 0.1f, " Lkg A->B", " (gain) ", "0.1000"},
        {9, 0.5f, "Noise", "        ", "--nq--"},
        {9, 0.25f, "Quantize", "        ", "64 Q"},
        {9, 0.75f, "Noise", "        ", "64 N"},
        {11, 0.6f, "Line B Polarity", "untouched", "positive"},
        {11, 0.5f, "Line B Polarity", "untouched", "negative"},
        {12, 0.5f, "Detune B", "        ", "6.0000"},
        {19, 0.49f, "Filter Pos", "        ", "leakage"},
        {19, 0.5f, "Filter Pos", "        ", "output"},
        {20, 0.5f, "Flt. Ord", "  taps  ", "     15"},
        {25, 0.2f, "BdyType1", "        ", "Guitar 2"},
        {26, 1.0f, "BdyType2", "        ", "n-Random"},
        {29, 0.5f, "Filter Sustain", "    %   ", "50.0000"},
        {34, 0.456f, " Mix    ", "        ", "0.46"},
        {35, 1.0f, " Volume ", "   dB   ", "0.000000"},
        {35, 0.0f, " Volume ", "   dB   ", "-oo"},
        {36, 1.0f, "Polyphony", " voices ", "      8"},
        {37, 1.0f, "Quality", "untouched", ""},
    };
    // Rows run in order on one instrument, yet each row's texts depend only on its own
    // setParameter; the index 6 rows show the display keeping four significant digits as the
    // frequency shrinks: 200.0, 50.00, 0.500, 0.0050.
    for (const STextCase& c : cases) {
        instrument->setParameter(c.index, c.value);
        EXPECT_EQ(name(c.index), c.name) << c.index << " " << c.value;
        EXPECT_EQ(label(c.index), c.label) << c.index;
        EXPECT_EQ(display(c.index), c.display) << c.index << " " << c.value;
    }
}

// The setting each switch value plays as, at the edges where it changes, and the value and
// name that stand for it; parameters that are no switch keep their values.
TEST(SwitchSettings, EdgesValuesAndNames) {
    // The floats just past each edge, so cases sit one step either side of where FilterPos
    // changes: kFilterPosLeakBA itself still plays as step 0, the float after it as step 1, and
    // kFilterPosOutput as step 2.
    const float aboveThird = std::nextafter(kFilterPosLeakBA, 1.0f);
    const float belowTwoThirds = std::nextafter(kFilterPosOutput, 0.0f);
    // step is the interval the value falls in, setting the value that step plays as (0, 0.5 and 1
    // for the three FilterPos steps), text the step's name.
    const struct {
        int index;
        float value;
        int step;
        float setting;
        const char* text;
    } cases[] = {
        {kParamPolarityB, 0.0f, 0, 0.0f, "negative"},
        {kParamPolarityB, 0.5f, 0, 0.0f, "negative"},
        {kParamPolarityB, 0.50000006f, 1, 1.0f, "positive"},
        {kParamPolarityB, 0.046967987f, 0, 0.0f, "negative"},
        {kParamQuality, 0.5f, 0, 0.0f, "normal"},
        {kParamQuality, 0.75f, 1, 1.0f, "high"},
        {kParamFilterPos, kFilterPosLeakBA, 0, 0.0f, "A > B"},
        {kParamFilterPos, aboveThird, 1, 0.5f, "B > A"},
        {kParamFilterPos, belowTwoThirds, 1, 0.5f, "B > A"},
        {kParamFilterPos, kFilterPosOutput, 2, 1.0f, "Output"},
        {kParamFilterPos, 0.67113256f, 2, 1.0f, "Output"},
    };
    // The last check sends each step through switchStepValue and back, so the value chosen for a
    // step must fall inside that step's own interval.
    for (const auto& c : cases) {
        EXPECT_EQ(switchStepOf(c.index, c.value), c.step) << c.index << " " << c.value;
        EXPECT_EQ(switchSettingValue(c.index, c.value), c.setting) << c.index << " " << c.value;
        EXPECT_STREQ(switchStepText(c.index, c.step), c.text);
        EXPECT_EQ(switchStepOf(c.index, switchStepValue(c.index, c.step)), c.step);
    }
    // FilterPos has steps 0 to 2 yet the count is 2, so switchStepCount gives the highest step; a
    // parameter with no steps gives 0 and its setting is the value unchanged.
    EXPECT_EQ(switchStepCount(kParamFilterPos), 2);
    // A step past the last one, and any step of a parameter that is no switch, has no text.
    EXPECT_EQ(switchStepText(kParamPolarityB, 2), nullptr);
    EXPECT_EQ(switchStepText(kParamVolume, 0), nullptr);
    EXPECT_EQ(switchStepCount(kParamFilterOrder), 0);
    EXPECT_EQ(switchSettingValue(kParamFilterOrder, 0.7449568f), 0.7449568f);
    // steadyParameterName gives one name whatever the value, while name() for the same index
    // switches between Quantize and Noise in the table above.
    EXPECT_STREQ(steadyParameterName(kParamQuantizeNoise), "Quantize / Noise");
    EXPECT_STREQ(steadyParameterName(kParamPolarityB), "Line B Polarity");
}

// Indices outside 0..37 write no name and no display, and the label stays "untouched", the same
// label the table expects for parameters that write none.
TEST_F(ParameterTexts, IndicesWithoutParameter) {
    for (int index : {-1, 38, 39, 1000}) {
        EXPECT_EQ(name(index), "") << index;
        EXPECT_EQ(label(index), "untouched") << index;
        EXPECT_EQ(display(index), "") << index;
    }
}

// Whatever value reaches setParameter, the display must stay at 15 characters or fewer; plus and
// minus 1e30 are tried on every parameter.
TEST_F(ParameterTexts, HugeValuesStayInsideTheText) {
    for (int index = 0; index < kNumParams; ++index) {
        instrument->setParameter(index, 1e30f);
        EXPECT_LE(display(index).size(), 15u) << index;
        instrument->setParameter(index, -1e30f);
        EXPECT_LE(display(index).size(), 15u) << index;
    }
}

using ParameterRules = InstrumentTest;

struct SIntRule {
    int index;
    float value;
    int expected;
};

// Polyphony (36) maps 0..1 onto 1 to 8 voices and filter order (20) onto 1 to 30 taps; values
// beyond 0..1, infinities included, land on the nearest end, so 5.0 gives 8 voices and -inf gives
// 1 tap.
TEST_F(ParameterRules, ClampedIntegerFields) {
    const float inf = std::numeric_limits<float>::infinity();
    const SIntRule cases[] = {
        {36, 1.0f, 8},  {36, 0.99f, 7}, {36, 0.0f, 1},  {36, 5.0f, 8},
        {36, -3.0f, 1}, {36, inf, 8},   {36, -inf, 1},  {20, 0.0f, 1},
        {20, 1.0f, 30}, {20, 0.5f, 15}, {20, 7.0f, 30}, {20, -inf, 1},
    };
    for (const SIntRule& c : cases) {
        instrument->setParameter(c.index, c.value);
        // Only indices 36 and 20 appear in the table, so any index other than 36 reads
        // filterOrder.
        const int field = c.index == 36 ? instrument->voiceLimit : instrument->filterOrder;
        EXPECT_EQ(field, c.expected) << c.index << " " << c.value;
        // The value itself is held to 0..1.
        EXPECT_EQ(instrument->getParameter(c.index), std::fmin(std::fmax(c.value, 0.0f), 1.0f));
    }
}

// Body types are quantised: 0.2 times 12 is 2.4, which falls in code 2 and is stored as that
// code's middle, 2.5 / 12 = 0.2083. Code k is stored as (k + 0.5) / 12, so 1.0 stores 12.5 / 12,
// above 1. Code 0 switches the body off, as 0.05 and -3 show.
TEST_F(ParameterRules, BodyTypesStoreTheMiddleOfTheirInterval) {
    instrument->setParameter(kParamBodyType1, 0.2f);
    EXPECT_FLOAT_EQ(instrument->getParameter(kParamBodyType1), 0.2083333f);
    EXPECT_TRUE(instrument->body1On);
    instrument->setParameter(kParamBodyType2, 0.05f);
    EXPECT_FALSE(instrument->body2On);
    instrument->setParameter(kParamBodyType2, 1.0f);
    EXPECT_FLOAT_EQ(instrument->getParameter(kParamBodyType2), 12.5f / 12.0f);
    // Beyond the table: the highest or lowest code.
    instrument->setParameter(kParamBodyType1, 40.0f);
    EXPECT_FLOAT_EQ(instrument->getParameter(kParamBodyType1), 12.5f / 12.0f);
    instrument->setParameter(kParamBodyType1, -3.0f);
    EXPECT_FLOAT_EQ(instrument->getParameter(kParamBodyType1), 0.5f / 12.0f);
    EXPECT_FALSE(instrument->body1On);
    // The current program holds the quantised value too.
    EXPECT_FLOAT_EQ(instrument->programs[0].values[kParamBodyType1], 0.5f / 12.0f);
}

TEST_F(ParameterRules, DerivedFields) {
    CInstrument& i = *instrument;
    i.setParameter(kParamCutoffA, 0.2f);
    EXPECT_FLOAT_EQ(i.cutoffACoef, 0.76f);
    i.setParameter(kParamSaturationB, 0.5f);
    EXPECT_FLOAT_EQ(i.satBCubed, 0.125f);
    i.setParameter(kParamLeakAB, 0.0f);
    EXPECT_FALSE(i.leakABOn);
    i.setParameter(kParamLeakBA, 0.5f);
    EXPECT_TRUE(i.leakBAOn);
    EXPECT_FLOAT_EQ(i.leakBASquared, 0.25f);
    i.setParameter(kParamQuantizeNoise, 0.5f);
    EXPECT_FALSE(i.quantizeNoiseOn);
    EXPECT_FLOAT_EQ(i.quantizeNoiseScale, 1.0f / 16.0f);
    i.setParameter(kParamQuantizeNoise, 0.52f);
    EXPECT_TRUE(i.quantizeNoiseOn);
    i.setParameter(kParamDetuneB, 1.0f);
    EXPECT_EQ(i.detuneFactor, 2.0f);
    i.setParameter(kParamMix, 0.25f);
    EXPECT_FLOAT_EQ(i.mixComplement, 0.75f);
    i.setParameter(kParamVolume, 0.5f);
    EXPECT_FLOAT_EQ(i.outputGain, 0.0625f);
    i.setParameter(kParamQuality, 0.5f);
    EXPECT_FALSE(i.highQuality);
    i.setParameter(kParamQuality, 0.51f);
    EXPECT_TRUE(i.highQuality);
}

// A NaN value is dropped whole: the stored value, the derived gain and the current program's copy
// all keep what they held.
TEST_F(ParameterRules, NaNChangesNothing) {
    const float before = instrument->getParameter(kParamVolume);
    const float gain = instrument->outputGain;
    instrument->setParameter(kParamVolume, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(instrument->getParameter(kParamVolume), before);
    EXPECT_EQ(instrument->outputGain, gain);
    EXPECT_EQ(instrument->programs[0].values[kParamVolume], before);
}

} // namespace
