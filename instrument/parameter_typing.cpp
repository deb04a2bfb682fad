#include "instrument/parameter_typing.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "host/aeffect.h"
#include "host/text_format.h"
#include "instrument/parameter_texts.h"
#include "instrument/parameters.h"

namespace {

// How a typed number becomes a value, for the parameters whose display is a plain number.
enum class EReading { kNone, kPlain, kSeconds, kSemitones, kPercent };

EReading readingOf(int index) {
    switch (index) {
    case kParamAttack:
    case kParamRelease:
    case kParamFilterAttack:
    case kParamFilterDecay:
    case kParamFilterRelease:
        return EReading::kSeconds;
    case kParamDetuneB:
        return EReading::kSemitones;
    case kParamFilterSustain:
        return EReading::kPercent;
    case kParamLfoAFreq:
    case kParamLfoBFreq:
    case kParamLfoWarpFreq:
    case kParamQuantizeNoise:
    case kParamPolarityB:
    case kParamFilterPos:
    case kParamFilterOrder:
    case kParamBodyType1:
    case kParamBodyType2:
    case kParamVolume:
    case kParamPolyphony:
    case kParamQuality:
        return EReading::kNone;
    default:
        return EReading::kPlain;
    }
}

double held(double value) {
    return value < 0.0 ? 0.0 : (value > 1.0 ? 1.0 : value);
}

} // namespace

std::string trimmedText(const char* text) {
    std::string out = text ? text : "";
    const size_t first = out.find_first_not_of(' ');
    if (first == std::string::npos) {
        return "";
    }
    return out.substr(first, out.find_last_not_of(' ') - first + 1);
}

void formatParameterText(int index, double value, char* text, std::size_t size) {
    const float v = static_cast<float>(held(value));
    char shown[kVstParamTextSize + 1] = {};
    formatParameterDisplay(index, v, voiceLimitFor(v), shown);
    std::string display = trimmedText(shown);
    const std::string label = trimmedText(parameterLabel(index));
    if (!label.empty()) {
        display += " " + label;
    }
    copyText(text, display.c_str(), static_cast<int>(size > 4096 ? 4096 : size));
}

bool readParameterText(int index, const char* text, double* value) {
    if (!text || !value || index < 0 || index >= kNumParams) {
        return false;
    }
    const EReading reading = readingOf(index);
    if (reading == EReading::kNone) {
        return false;
    }
    char* end = nullptr;
    const double number = std::strtod(text, &end);
    if (end == text || !std::isfinite(number)) {
        return false;
    }
    // Only the unit label (or nothing) may follow the number.
    const std::string rest = trimmedText(end);
    if (!rest.empty() && rest != trimmedText(parameterLabel(index))) {
        return false;
    }
    double v = number;
    switch (reading) {
    case EReading::kSeconds:
        v = number > 0.0 ? std::sqrt(number / 16.0) : 0.0;
        break;
    case EReading::kSemitones:
        v = number / 12.0;
        break;
    case EReading::kPercent:
        v = number / 100.0;
        break;
    default:
        break;
    }
    *value = held(v);
    return true;
}
