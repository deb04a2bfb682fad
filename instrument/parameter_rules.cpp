#include "instrument/parameters.h"

#include <cmath>

#include "host/text_format.h"

namespace {
int clampInt(int value, int low, int high) {
    return value < low ? low : value > high ? high : value;
}
} // namespace

int voiceLimitFor(float value) {
    return clampInt(truncToInt(std::floor(7.0f * value)), 0, 7) + 1;
}

int filterOrderFor(float value) {
    return clampInt(truncToInt(29.0f * value + 1.0f), 1, 30);
}

int bodyCodeFor(float value) {
    return clampInt(truncToInt(std::floor(12.0f * value)), 0, kNumBodyCodes - 1);
}

float quantizedBodyValue(float value) {
    return (static_cast<float>(bodyCodeFor(value)) + 0.5f) * 0.0833333358f;
}

int switchStepCount(int index) {
    switch (index) {
    case kParamPolarityB:
    case kParamQuality:
        return 1;
    case kParamFilterPos:
        return 2;
    default:
        return 0;
    }
}

int switchStepOf(int index, float value) {
    switch (index) {
    case kParamPolarityB:
    case kParamQuality:
        return value > 0.5f ? 1 : 0;
    case kParamFilterPos:
        return value >= kFilterPosOutput ? 2 : (value > kFilterPosLeakBA ? 1 : 0);
    default:
        return 0;
    }
}

float switchStepValue(int index, int step) {
    const int count = switchStepCount(index);
    if (count == 0) {
        return 0.0f;
    }
    return static_cast<float>(clampInt(step, 0, count)) / static_cast<float>(count);
}

float switchSettingValue(int index, float value) {
    return switchStepCount(index) == 0 ? value : switchStepValue(index, switchStepOf(index, value));
}
