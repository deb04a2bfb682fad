/*
 * Implements the edit-controller, MIDI-mapping and unit-information interfaces of a CVst3Plugin.
 * The free functions recover the plugin from the host's interface pointer and forward to its
 * members, and the three tables collect those functions in the order of each interface. Parameter
 * ids fall into three ranges: below kNumParams are the instrument's parameters, kVst3ProgramId is
 * the program, and ids from kVst3ProxyBase up are the proxies. parameterInfo numbers them by index
 * in that same order, with the proxies in slot order.
 */
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/text_format.h"
#include "instrument/instrument.h"
#include "instrument/parameter_texts.h"
#include "instrument/parameter_typing.h"
#include "vst3/vst3_parameter_ids.h"
#include "vst3/vst3_plugin.h"
#include "vst3/vst3_tables.h"
#include "vst3/vst3_text.h"

// The edit controller: the 38 parameters under their VST 2 indices with the instrument's own
// texts, the program change, the hidden proxies of MIDI controllers and pitch bend and their
// mapping, and the root unit with its program list.
namespace {

constexpr int32_t kProgramListId = 0;
constexpr int kTextSize = 128;

CVst3Plugin* ownerOf(void* self) {
    return vst3OwnerOf(self);
}

// The value of a parameter in the first factory program, which a fresh instance holds: hosts
// that set up their controls from the defaults (Ardour does) then agree with the instrument.
float freshValue(int index) {
    // Computed on the first call only, by filling every program and writing the factory presets
    // into them, then keeping program 0's values; the index is not range-checked, so callers pass
    // one below kNumParams.
    static const std::vector<float> values = [] {
        std::vector<ProgramRecord> programs(kNumPrograms);
        for (ProgramRecord& program : programs) {
            initProgram(program);
        }
        writeFactoryPresets(programs.data());
        return std::vector<float>(programs[0].values, programs[0].values + kNumParams);
    }();
    return values[static_cast<size_t>(index)];
}

double held(double value) {
    // NaN fails both comparisons and becomes 0; everything else is clamped to 0..1.
    return value > 0.0 ? (value < 1.0 ? value : 1.0) : 0.0;
}

int32_t programOf(double value) {
    // The normalised range is spread over every program: 0.0 picks program 0, 1.0 the last, and
    // values in between round to the nearest.
    return static_cast<int32_t>(std::lround(held(value) * (kNumPrograms - 1)));
}

v3_result V3_API initialize(void* self, v3_funknown** context) {
    return ownerOf(self)->initialize(context);
}

v3_result V3_API terminate(void* self) {
    return ownerOf(self)->terminate();
}

// One object: the component's state is the controller's already.
v3_result V3_API setComponentState(void*, v3_bstream**) {
    return V3_OK;
}

// Serves as both get_state and set_state of the controller and leaves the stream untouched; the
// plugin's state travels through the component side.
v3_result V3_API controllerState(void*, v3_bstream**) {
    return V3_OK;
}

int32_t V3_API parameterCount(void* self) {
    return ownerOf(self)->parameterCount();
}

v3_result V3_API parameterInfo(void* self, int32_t index, v3_param_info* info) {
    return ownerOf(self)->parameterInfo(index, info);
}

v3_result V3_API stringForValue(void* self, v3_param_id id, double value, v3_str_128 text) {
    return ownerOf(self)->valueText(id, value, text);
}

v3_result V3_API valueForString(void* self, v3_param_id id, int16_t* text, double* value) {
    return ownerOf(self)->textValue(id, text, value);
}

double V3_API normalisedToPlain(void* self, v3_param_id id, double value) {
    return ownerOf(self)->plainOf(id, value);
}

double V3_API plainToNormalised(void* self, v3_param_id id, double plain) {
    return ownerOf(self)->normalisedOf(id, plain);
}

double V3_API getNormalised(void* self, v3_param_id id) {
    return ownerOf(self)->parameterValue(id);
}

v3_result V3_API setNormalised(void* self, v3_param_id id, double value) {
    return ownerOf(self)->setParameterValue(id, value);
}

v3_result V3_API setHandler(void* self, v3_component_handler** handler) {
    return ownerOf(self)->setComponentHandler(handler);
}

v3_plugin_view** V3_API createView(void* self, const char* name) {
    return ownerOf(self)->createView(name);
}

v3_result V3_API controllerAssignment(void* self, int32_t bus, int16_t channel, int16_t cc,
                                      v3_param_id* id) {
    return ownerOf(self)->controllerAssignment(bus, channel, cc, id);
}

// One unit, the root, with id 0; every parameter is placed in it.
int32_t V3_API unitCount(void*) {
    return 1;
}

v3_result V3_API unitInfo(void*, int32_t index, v3_unit_info* info) {
    if (index != 0 || !info) {
        return V3_INVALID_ARG;
    }
    std::memset(info, 0, sizeof *info);
    info->id = 0;
    // A parent of -1 marks the root unit.
    info->parent_unit_id = -1;
    copyToUtf16(info->name, "Root", kTextSize);
    info->program_list_id = kProgramListId;
    return V3_OK;
}

int32_t V3_API programListCount(void*) {
    return 1;
}

v3_result V3_API programListInfo(void* self, int32_t index, v3_program_list_info* info) {
    return ownerOf(self)->programListInfo(index, info);
}

v3_result V3_API programName(void* self, int32_t listId, int32_t index, v3_str_128 name) {
    return ownerOf(self)->programName(listId, index, name);
}

// No program attributes and no pitch names are offered, so these calls answer V3_FALSE.
v3_result V3_API programAttribute(void*, int32_t, int32_t, const char*, v3_str_128) {
    return V3_FALSE;
}

v3_result V3_API hasPitchNames(void*, int32_t, int32_t) {
    return V3_FALSE;
}

v3_result V3_API pitchName(void*, int32_t, int32_t, int16_t, v3_str_128) {
    return V3_FALSE;
}

int32_t V3_API selectedUnit(void*) {
    return 0;
}

v3_result V3_API selectUnit(void*, int32_t unit) {
    return unit == 0 ? V3_OK : V3_FALSE;
}

// Every bus and channel maps to the root unit.
v3_result V3_API unitByBus(void*, int32_t, int32_t, int32_t, int32_t, int32_t* unit) {
    if (!unit) {
        return V3_INVALID_ARG;
    }
    *unit = 0;
    return V3_OK;
}

v3_result V3_API setUnitProgramData(void*, int32_t, int32_t, v3_bstream**) {
    return V3_NOT_IMPLEMENTED;
}

} // namespace

const v3_edit_controller_cpp kVst3ControllerTable = {
    {VST3_UNKNOWN_CALLS},
    {initialize, terminate},
    {setComponentState, controllerState, controllerState, parameterCount, parameterInfo,
     stringForValue, valueForString, normalisedToPlain, plainToNormalised, getNormalised,
     setNormalised, setHandler, createView},
};
const v3_midi_mapping_cpp kVst3MappingTable = {
    {VST3_UNKNOWN_CALLS},
    {controllerAssignment},
};
const v3_unit_information_cpp kVst3UnitTable = {
    {VST3_UNKNOWN_CALLS},
    {unitCount, unitInfo, programListCount, programListInfo, programName, programAttribute,
     hasPitchNames, pitchName, selectedUnit, selectUnit, unitByBus, setUnitProgramData},
};

int32_t CVst3Plugin::parameterCount() const {
    return kVst3ParameterCount;
}

v3_result CVst3Plugin::parameterInfo(int32_t index, v3_param_info* info) {
    // index counts parameters 0..kVst3ParameterCount-1, and the id returned differs from the index
    // for the program and the proxies.
    if (!info || !instrument || index < 0 || index >= kVst3ParameterCount) {
        return V3_INVALID_ARG;
    }
    std::memset(info, 0, sizeof *info);
    info->unit_id = 0;
    if (index < kNumParams) {
        info->param_id = static_cast<v3_param_id>(index);
        // A name that holds for every value: hosts read names once.
        const std::string title = trimmedText(steadyParameterName(index));
        copyToUtf16(info->title, title.c_str(), kTextSize);
        copyToUtf16(info->short_title, title.c_str(), kTextSize);
        copyToUtf16(info->units, trimmedText(parameterLabel(index)).c_str(), kTextSize);
        info->step_count = vst3StepCount(index);
        // The default is reported the same way parameterValue reports live values, so a switch's
        // default sits on one of its steps.
        info->default_normalised_value = vst3ReportedValue(index, freshValue(index));
        info->flags = V3_PARAM_CAN_AUTOMATE;
        return V3_OK;
    }
    if (index == kNumParams) {
        info->param_id = kVst3ProgramId;
        copyToUtf16(info->title, "Program", kTextSize);
        copyToUtf16(info->short_title, "Program", kTextSize);
        // kNumPrograms - 1 steps lets the host list one entry per program.
        info->step_count = kNumPrograms - 1;
        info->flags = V3_PARAM_CAN_AUTOMATE | V3_PARAM_IS_LIST | V3_PARAM_PROGRAM_CHANGE;
        return V3_OK;
    }
    // Example: index kNumParams + 1 + 14 gives slot 14, which is channel 1 (13 per channel) and
    // position 1 (controller 64), titled "Controller 64 Ch 2".
    const int slot = index - kNumParams - 1;
    const int channel = slot / kVst3ControllersPerChannel;
    const int controller = kVst3ProxyControllers[slot % kVst3ControllersPerChannel];
    info->param_id = vst3ProxyId(channel, controller);
    char title[64];
    if (controller == kVst3PitchBend) {
        std::snprintf(title, sizeof title, "Pitch Bend Ch %d", channel + 1);
    } else {
        std::snprintf(title, sizeof title, "Controller %d Ch %d", controller, channel + 1);
    }
    copyToUtf16(info->title, title, kTextSize);
    copyToUtf16(info->short_title, title, kTextSize);
    // The pitch-bend centre: 8192/16383 x 16383 rounds back to 8192, so the default plays no bend.
    info->default_normalised_value = controller == kVst3PitchBend ? 8192.0 / 16383.0 : 0.0;
    info->flags = V3_PARAM_IS_HIDDEN;
    return V3_OK;
}

v3_result CVst3Plugin::valueText(v3_param_id id, double value, v3_str_128 text) {
    if (!text || !std::isfinite(value)) {
        return V3_INVALID_ARG;
    }
    if (id < static_cast<v3_param_id>(kNumParams)) {
        char display[kTextSize];
        // Instrument parameters use the instrument's own display text for the given value, not its
        // current one.
        formatParameterText(static_cast<int>(id), value, display, sizeof display);
        copyToUtf16(text, display, kTextSize);
        return V3_OK;
    }
    if (id == kVst3ProgramId) {
        char name[kVstProgramNameSize + 1] = {};
        // Without an instrument, or for a program index it refuses, the program has no name and
        // the call returns V3_FALSE.
        if (!instrument || !instrument->getProgramNameIndexed(0, programOf(value), name)) {
            return V3_FALSE;
        }
        copyToUtf16(text, name, kTextSize);
        return V3_OK;
    }
    const int slot = vst3ProxySlot(id);
    if (slot < 0) {
        return V3_INVALID_ARG;
    }
    uint8_t bytes[3];
    vst3ProxyMessage(slot, value, bytes);
    char shown[16];
    std::snprintf(shown, sizeof shown, "%d",
                  (bytes[0] & 0xF0) == 0xE0 ? bytes[1] | bytes[2] << 7 : bytes[2]);
    copyToUtf16(text, shown, kTextSize);
    return V3_OK;
}

v3_result CVst3Plugin::textValue(v3_param_id id, const int16_t* text, double* value) {
    // Only the instrument's parameters can be read back from text; the program and the proxies
    // answer V3_FALSE.
    if (!text || !value || id >= static_cast<v3_param_id>(kNumParams)) {
        return V3_FALSE;
    }
    const int32_t index = static_cast<int32_t>(id);
    char display[kTextSize];
    copyFromUtf16(display, text, kTextSize);
    return readParameterText(index, display, value) ? V3_OK : V3_FALSE;
}

// Plain values are the normalised ones, except the program's number and the switches' steps.
double CVst3Plugin::plainOf(v3_param_id id, double value) const {
    // The program's plain value is its number, from the same rounding valueText uses.
    if (id == kVst3ProgramId) {
        return programOf(value);
    }
    const int steps = id < static_cast<v3_param_id>(kNumParams) ? vst3StepCount(int(id)) : 0;
    if (steps > 0) {
        // A switch's plain value is its step number, taken from the clamped normalised value.
        return switchStepOf(static_cast<int>(id), static_cast<float>(held(value)));
    }
    return held(value);
}

double CVst3Plugin::normalisedOf(v3_param_id id, double plain) const {
    if (!std::isfinite(plain)) {
        return 0.0;
    }
    if (id == kVst3ProgramId) {
        // The inverse of plainOf: plain program p gives p/(kNumPrograms - 1), clamped to 0..1.
        return held(plain / (kNumPrograms - 1));
    }
    const int steps = id < static_cast<v3_param_id>(kNumParams) ? vst3StepCount(int(id)) : 0;
    // For a switch, plain is a step number: with 2 steps, plain 1 gives 0.5. For any other
    // parameter, plain is already normalised and is only clamped.
    return held(steps > 0 ? plain / steps : plain);
}

double CVst3Plugin::parameterValue(v3_param_id id) {
    if (!instrument) {
        return 0.0;
    }
    if (id < static_cast<v3_param_id>(kNumParams)) {
        const int index = static_cast<int>(id);
        return vst3ReportedValue(index, instrument->getParameter(index));
    }
    if (id == kVst3ProgramId) {
        // The current program spread over 0..1, which programOf maps back to the same program.
        return instrument->getProgram() / double(kNumPrograms - 1);
    }
    const int slot = vst3ProxySlot(id);
    // A proxy reports the last value the host set, and 0 before any; an unknown id also gives 0.
    return slot >= 0 ? proxyValues[slot] : 0.0;
}

// The host's values reach the instrument through processing (at their offsets); outside it
// (not active) they are set at once. Proxies only remember what the host gave them.
v3_result CVst3Plugin::setParameterValue(v3_param_id id, double value) {
    if (!instrument || !std::isfinite(value)) {
        return V3_INVALID_ARG;
    }
    // Clamped once here, so the instrument and the proxies only ever store values in 0..1.
    value = held(value);
    if (id < static_cast<v3_param_id>(kNumParams)) {
        // While active the call still returns V3_OK, but it leaves the instrument unchanged.
        if (!active) {
            instrument->setParameter(static_cast<int32_t>(id), static_cast<float>(value));
        }
        return V3_OK;
    }
    if (id == kVst3ProgramId) {
        // The program changes only when it differs. The host is then told at once (pendingOnly
        // false) that parameter values changed, since a new program replaces them.
        if (!active && programOf(value) != instrument->getProgram()) {
            instrument->setProgram(programOf(value));
            reportChangesToHost(false);
        }
        return V3_OK;
    }
    const int slot = vst3ProxySlot(id);
    if (slot < 0) {
        return V3_INVALID_ARG;
    }
    // Stored only; nothing is sent to the instrument from here.
    proxyValues[slot] = value;
    return V3_OK;
}

v3_result CVst3Plugin::setComponentHandler(v3_component_handler** newHandler) {
    // Setting the same handler again leaves its reference count unchanged.
    if (newHandler == handler) {
        return V3_OK;
    }
    if (newHandler) {
        // The plugin holds one reference to its handler: the new one is counted and the old one
        // released.
        v3_cpp_obj_ref(newHandler);
    }
    if (handler) {
        v3_cpp_obj_unref(handler);
    }
    handler = newHandler;
    return V3_OK;
}

v3_result CVst3Plugin::controllerAssignment(int32_t bus, int16_t channel, int16_t controller,
                                            v3_param_id* id) const {
    // Only event bus 0 and MIDI channels 0..15 have proxies.
    if (!id || bus != 0 || channel < 0 || channel >= kVst3Channels) {
        return V3_FALSE;
    }
    const v3_param_id proxy = vst3ProxyId(channel, controller);
    // A controller the proxy list lacks (for example cc 7) gets no mapping; pitch bend maps under
    // 129.
    if (controller < 0 || vst3ProxySlot(proxy) < 0) {
        return V3_FALSE;
    }
    *id = proxy;
    return V3_OK;
}

v3_result CVst3Plugin::programListInfo(int32_t index, v3_program_list_info* info) const {
    if (index != 0 || !info) {
        return V3_INVALID_ARG;
    }
    std::memset(info, 0, sizeof *info);
    info->id = kProgramListId;
    copyToUtf16(info->name, "Programs", kTextSize);
    // One program list, id 0, holding every factory program; unitInfo names the same id.
    info->programCount = kNumPrograms;
    return V3_OK;
}

v3_result CVst3Plugin::programName(int32_t listId, int32_t index, v3_str_128 name) {
    char text[kVstProgramNameSize + 1] = {};
    // Index range is left to getProgramNameIndexed, and its refusal becomes V3_INVALID_ARG.
    if (listId != kProgramListId || !name || !instrument ||
        !instrument->getProgramNameIndexed(0, index, text)) {
        return V3_INVALID_ARG;
    }
    copyToUtf16(name, text, kTextSize);
    return V3_OK;
}

void CVst3Plugin::reportChangesToHost(bool pendingOnly) {
    // The exchange clears restartPending, so each change the audio thread flagged is consumed by
    // one call.
    if (pendingOnly && !restartPending.exchange(false)) {
        return;
    }
    // The host is only told from the thread that initialized the plugin, and only when it has
    // given a handler.
    if (handler && onMainThread()) {
        v3_cpp_obj(handler)->restart_component(handler, V3_RESTART_PARAM_VALUES_CHANGED);
    }
}
