#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "clap/clap_extensions.h"
#include "clap/clap_plugin.h"
#include "host/text_format.h"
#include "instrument/instrument.h"
#include "instrument/parameter_texts.h"
#include "instrument/parameter_typing.h"

// The 38 parameters under their host-record indices, with the 0..1 values the host automates
// and the instrument's own texts.
namespace {

// The switches of two settings are stepped: the host sees the setting, 0 or 1, on the same 0..1
// range as every other parameter, and sets it as that value. Filter Pos stays a plain 0..1
// value: its three settings would need a range of their own (0..2), and its value texts name
// only two of them.
bool isStepped(int index) {
    return switchStepCount(index) == 1;
}

bool sameLetters(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return i == a.size() && !b[i];
}

// A stepped parameter's setting from a typed text: its name or its number.
bool readSetting(int index, const std::string& text, double* value) {
    for (int step = 0; step <= switchStepCount(index); ++step) {
        const char* name = switchStepText(index, step);
        if ((name && sameLetters(text, name)) || text == std::to_string(step)) {
            *value = step;
            return true;
        }
    }
    return false;
}

bool validId(clap_id id) {
    return id < static_cast<clap_id>(kNumParams);
}

uint32_t paramCount(const clap_plugin_t*) {
    return kNumParams;
}

bool paramInfo(const clap_plugin_t* plugin, uint32_t index, clap_param_info_t* info) {
    CClapPlugin* self = CClapPlugin::of(plugin);
    return self && info && self->parameterInfo(index, info);
}

bool paramValue(const clap_plugin_t* plugin, clap_id id, double* value) {
    CClapPlugin* self = CClapPlugin::of(plugin);
    return self && value && self->parameterValue(id, value);
}

bool paramValueToText(const clap_plugin_t* plugin, clap_id id, double value, char* display,
                      uint32_t size) {
    CClapPlugin* self = CClapPlugin::of(plugin);
    return self && display && size > 0 && self->valueToText(id, value, display, size);
}

bool paramTextToValue(const clap_plugin_t* plugin, clap_id id, const char* display, double* value) {
    CClapPlugin* self = CClapPlugin::of(plugin);
    return self && display && value && self->textToValue(id, display, value);
}

void paramFlush(const clap_plugin_t* plugin, const clap_input_events_t* in,
                const clap_output_events_t* out) {
    if (CClapPlugin* self = CClapPlugin::of(plugin)) {
        self->flush(in, out);
    }
}

const clap_plugin_params_t kParams = {paramCount,       paramInfo,        paramValue,
                                      paramValueToText, paramTextToValue, paramFlush};

} // namespace

double clapParameterValue(int32_t index, float value) {
    if (isStepped(index)) {
        return switchStepOf(index, value);
    }
    // A body type of exactly 1 is stored past 1 (the middle of its type); the host sees 1.
    return value > 1.0f ? 1.0 : static_cast<double>(value);
}

const void* clapParamsExtension(const char* id) {
    return std::strcmp(id, CLAP_EXT_PARAMS) == 0 ? &kParams : nullptr;
}

bool CClapPlugin::parameterInfo(uint32_t index, clap_param_info_t* info) {
    if (!instrument || !validId(index)) {
        return false;
    }
    std::memset(info, 0, sizeof *info);
    const int32_t i = static_cast<int32_t>(index);
    info->id = index;
    info->flags = isStepped(i) ? CLAP_PARAM_IS_AUTOMATABLE | CLAP_PARAM_IS_STEPPED
                               : static_cast<clap_param_info_flags>(CLAP_PARAM_IS_AUTOMATABLE);
    // Hosts read the name once: it is the same for every value.
    copyText(info->name, trimmedText(steadyParameterName(i)).c_str(), CLAP_NAME_SIZE);
    info->min_value = 0.0;
    info->max_value = 1.0;
    // The Init program's value: what a fresh instance holds in a program it has not changed.
    ProgramRecord init;
    initProgram(init);
    info->default_value = clapParameterValue(i, init.values[i]);
    return true;
}

bool CClapPlugin::parameterValue(clap_id id, double* value) {
    if (!instrument || !validId(id)) {
        return false;
    }
    const int32_t index = static_cast<int32_t>(id);
    *value = clapParameterValue(index, instrument->getParameter(index));
    return true;
}

bool CClapPlugin::valueToText(clap_id id, double value, char* display, uint32_t size) {
    if (!validId(id) || !std::isfinite(value)) {
        return false;
    }
    const int32_t index = static_cast<int32_t>(id);
    const float v = static_cast<float>(value < 0.0 ? 0.0 : (value > 1.0 ? 1.0 : value));
    if (isStepped(index)) {
        copyText(display, switchStepText(index, switchStepOf(index, v)),
                 static_cast<int>(size > 4096 ? 4096 : size));
        return true;
    }
    formatParameterText(index, v, display, size);
    return true;
}

bool CClapPlugin::textToValue(clap_id id, const char* display, double* value) {
    if (!validId(id)) {
        return false;
    }
    const int32_t index = static_cast<int32_t>(id);
    if (isStepped(index)) {
        return readSetting(index, trimmedText(display), value);
    }
    return readParameterText(index, display, value);
}
