#include "tools/talvir-host/lv2_adapter.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <filesystem>

#include "host/vendor_requests.h"
#include "instrument/program_record.h"
#include "lv2/atom/util.h"
#include "lv2/buf-size/buf-size.h"
#include "lv2/lv2_uris.h"
#include "lv2/midi/midi.h"
#include "lv2/presets/presets.h"
#include "tools/talvir-host/adapter_record.h"
#include "tools/talvir-host/lv2_adapter_instance.h"

namespace {

constexpr size_t kSequenceBytes = 1 << 16;

LV2_URID mapEntry(LV2_URID_Map_Handle handle, const char* uri) {
    return static_cast<CLv2Adapter*>(handle)->map(uri);
}

const char* unmapEntry(LV2_URID_Unmap_Handle handle, LV2_URID urid) {
    return static_cast<CLv2Adapter*>(handle)->unmap(urid);
}

void copyText(void* ptr, const std::string& text, size_t size) {
    char* out = static_cast<char*>(ptr);
    std::strncpy(out, text.c_str(), size - 1);
    out[size - 1] = 0;
}

} // namespace

bool isLv2Location(const std::string& location) {
    const auto endsWith = [&](const char* tail) {
        const size_t n = std::strlen(tail);
        return location.size() >= n && location.compare(location.size() - n, n, tail) == 0;
    };
    return endsWith(".lv2") || endsWith(".lv2/") || location.rfind("http://", 0) == 0 ||
           location.rfind("https://", 0) == 0 || location.rfind("urn:", 0) == 0;
}

AEffect* openLv2Plugin(const std::string& location, audioMasterCallback callback,
                       std::string& error) {
    CLv2Adapter* adapter = new CLv2Adapter;
    if (!adapter->load(location, callback, error)) {
        delete adapter;
        return nullptr;
    }
    return adapter->record();
}

CLv2Adapter::CLv2Adapter() {
    CAdapterRecord<CLv2Adapter>::fill(hostRecord, this);

    mapFeatureData = {this, mapEntry};
    unmapFeatureData = {this, unmapEntry};
    mapFeature = {LV2_URID__map, &mapFeatureData};
    unmapFeature = {LV2_URID__unmap, &unmapFeatureData};
    options[0] = {LV2_OPTIONS_INSTANCE,
                  0,
                  map(LV2_BUF_SIZE__maxBlockLength),
                  sizeof(int32_t),
                  map(LV2_ATOM__Int),
                  &maxBlockValue};
    options[1] = {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr};
    optionsFeature = {LV2_OPTIONS__options, options};
    boundedFeature = {LV2_BUF_SIZE__boundedBlockLength, nullptr};
    featureList[0] = &mapFeature;
    featureList[1] = &unmapFeature;
    featureList[2] = &optionsFeature;
    featureList[3] = &boundedFeature;
    featureList[4] = nullptr;
    sequenceStorage.assign(kSequenceBytes / sizeof(uint64_t), 0);
    emptySequence.assign(4, 0);
    for (std::vector<uint64_t>* storage : {&sequenceStorage, &emptySequence}) {
        auto* sequence = reinterpret_cast<LV2_Atom_Sequence*>(storage->data());
        lv2_atom_sequence_clear(sequence);
        sequence->atom.type = map(LV2_ATOM__Sequence);
    }
    silence.assign(kMaxBlock, 0.0f);
    scratch.assign(kMaxBlock, 0.0f);
}

CLv2Adapter::~CLv2Adapter() {
    if (ui) {
        closeLv2Ui(ui);
        ui = nullptr;
    }
    if (instance) {
        if (active) {
            lilv_instance_deactivate(instance);
        }
        lilv_instance_free(instance);
    }
    if (presetNodes) {
        lilv_nodes_free(presetNodes);
    }
    if (world) {
        lilv_world_free(world);
    }
}

LV2_URID CLv2Adapter::map(const char* uri) {
    std::lock_guard<std::mutex> guard(mapLock);
    for (size_t i = 0; i < uris.size(); ++i) {
        if (uris[i] == uri) {
            return static_cast<LV2_URID>(i + 1);
        }
    }
    uris.emplace_back(uri);
    return static_cast<LV2_URID>(uris.size());
}

const char* CLv2Adapter::unmap(LV2_URID urid) {
    std::lock_guard<std::mutex> guard(mapLock);
    return urid >= 1 && urid <= uris.size() ? uris[urid - 1].c_str() : nullptr;
}

bool CLv2Adapter::load(const std::string& location, audioMasterCallback callback,
                       std::string& error) {
    hostCallback = callback;
    world = lilv_world_new();
    const bool bundle = location.rfind("http", 0) != 0 && location.rfind("urn:", 0) != 0;
    if (bundle) {
        std::error_code failed;
        const std::filesystem::path full = std::filesystem::absolute(location, failed);
        std::string dir = full.string();
        if (!std::filesystem::is_directory(full, failed)) {
            error = "cannot open " + location + ": not an LV2 bundle directory";
            return false;
        }
        if (dir.back() != '/') {
            dir += '/';
        }
        LilvNode* uri = lilv_new_file_uri(world, nullptr, dir.c_str());
        lilv_world_load_plugin_classes(world);
        lilv_world_load_bundle(world, uri);
        const LilvPlugins* all = lilv_world_get_all_plugins(world);
        LILV_FOREACH(plugins, i, all) {
            const LilvPlugin* p = lilv_plugins_get(all, i);
            if (!plugin && lilv_node_equals(lilv_plugin_get_bundle_uri(p), uri)) {
                plugin = p;
            }
        }
        lilv_node_free(uri);
    } else {
        lilv_world_load_all(world);
        LilvNode* uri = lilv_new_uri(world, location.c_str());
        plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), uri);
        lilv_node_free(uri);
    }
    if (!plugin) {
        error = "no LV2 plug-in " + location;
        return false;
    }

    LilvNode* controlClass = lilv_new_uri(world, LV2_CORE__ControlPort);
    LilvNode* audioClass = lilv_new_uri(world, LV2_CORE__AudioPort);
    LilvNode* atomClass = lilv_new_uri(world, LV2_ATOM__AtomPort);
    LilvNode* inputClass = lilv_new_uri(world, LV2_CORE__InputPort);
    LilvNode* midiEvent = lilv_new_uri(world, LV2_MIDI__MidiEvent);
    const uint32_t ports = lilv_plugin_get_num_ports(plugin);
    std::vector<float> mins(ports), maxs(ports), defs(ports);
    lilv_plugin_get_port_ranges_float(plugin, mins.data(), maxs.data(), defs.data());
    for (uint32_t p = 0; p < ports; ++p) {
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin, p);
        const bool input = lilv_port_is_a(plugin, port, inputClass);
        if (lilv_port_is_a(plugin, port, controlClass) && input) {
            controlPorts.push_back(p);
            defaults.push_back(defs[p] == defs[p] ? defs[p] : 0.0f);
        } else if (lilv_port_is_a(plugin, port, audioClass)) {
            (input ? audioIns : audioOuts).push_back(p);
        } else if (lilv_port_is_a(plugin, port, atomClass) && input && midiPort < 0 &&
                   lilv_port_supports_event(plugin, port, midiEvent)) {
            midiPort = static_cast<int32_t>(p);
        }
    }
    for (LilvNode* node : {controlClass, audioClass, atomClass, inputClass, midiEvent}) {
        lilv_node_free(node);
    }
    controls = defaults;

    LilvNode* presetClass = lilv_new_uri(world, LV2_PRESETS__Preset);
    presetNodes = lilv_plugin_get_related(plugin, presetClass);
    lilv_node_free(presetClass);
    LILV_FOREACH(nodes, i, presetNodes) {
        presets.push_back(lilv_nodes_get(presetNodes, i));
    }
    std::sort(presets.begin(), presets.end(), [](const LilvNode* a, const LilvNode* b) {
        return std::strcmp(lilv_node_as_uri(a), lilv_node_as_uri(b)) < 0;
    });
    LilvNode* labelKey = lilv_new_uri(world, LILV_NS_RDFS "label");
    for (const LilvNode* preset : presets) {
        lilv_world_load_resource(world, preset);
        LilvNodes* labels = lilv_world_find_nodes(world, preset, labelKey, nullptr);
        presetLabels.push_back(labels && lilv_nodes_size(labels) > 0
                                   ? lilv_node_as_string(lilv_nodes_get_first(labels))
                                   : "");
        lilv_nodes_free(labels);
    }
    lilv_node_free(labelKey);

    if (!instantiate(sampleRate, error)) {
        return false;
    }
    hostRecord.numParams = static_cast<int32_t>(controlPorts.size());
    hostRecord.numPrograms = kNumPrograms;
    hostRecord.numInputs = static_cast<int32_t>(audioIns.size());
    hostRecord.numOutputs = static_cast<int32_t>(audioOuts.size());
    hostRecord.flags = effFlagsCanReplacing;
    LilvUIs* uis = lilv_plugin_get_uis(plugin);
    if (uis && lilv_uis_size(uis) > 0) {
        hostRecord.flags |= effFlagsHasEditor;
    }
    lilv_uis_free(uis);
    // A VST 2 instance starts on its first program: so does this one.
    selectProgram(0);
    return true;
}

bool CLv2Adapter::instantiate(double rate, std::string& error) {
    // An instance that has not run or exchanged state yet is replaced as it is: its ports
    // carry everything. One that has keeps its state across the change.
    CProperties saved;
    const bool carry = instance != nullptr && used && saveState(saved);
    if (instance) {
        if (active) {
            lilv_instance_deactivate(instance);
        }
        lilv_instance_free(instance);
        instance = nullptr;
        active = false;
    }
    sampleRate = rate;
    instance = lilv_plugin_instantiate(plugin, rate, featureList);
    if (!instance) {
        error = "the LV2 plug-in made no instance";
        return false;
    }
    texts = static_cast<const STalvirTextQueries*>(
        lilv_instance_get_extension_data(instance, TALVIR_LV2_TEXT_QUERIES));
    stateInterface = static_cast<const LV2_State_Interface*>(
        lilv_instance_get_extension_data(instance, LV2_STATE__interface));
    for (size_t k = 0; k < controlPorts.size(); ++k) {
        lilv_instance_connect_port(instance, controlPorts[k], &controls[k]);
    }
    lilv_instance_activate(instance);
    active = true;
    controlsPending = true;
    used = false;
    if (carry) {
        restoreState(saved);
    }
    return true;
}

intptr_t CLv2Adapter::callHost(int32_t opcode, int32_t index, intptr_t value, float opt) {
    return hostCallback ? hostCallback(&hostRecord, opcode, index, value, nullptr, opt) : 0;
}

bool CLv2Adapter::sizeWindow(int32_t width, int32_t height) {
    char canDo[] = "sizeWindow";
    return hostCallback && hostCallback(&hostRecord, audioMasterCanDo, 0, 0, canDo, 0.0f) == 1 &&
           hostCallback(&hostRecord, audioMasterSizeWindow, width, height, nullptr, 0.0f) != 0;
}

void CLv2Adapter::setParameter(int32_t index, float value) {
    if (index < 0 || static_cast<size_t>(index) >= controls.size()) {
        return; // e.g. the tuning reload request: the state restore has read the file already
    }
    controls[static_cast<size_t>(index)] = value;
    controlsPending = true;
    if (ui) {
        notifyLv2Ui(ui, controlPorts[static_cast<size_t>(index)], value);
    }
}

float CLv2Adapter::getParameter(int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= controls.size()) {
        return 0.0f;
    }
    return controls[static_cast<size_t>(index)];
}

void CLv2Adapter::queueEvents(const VstEvents* events) {
    auto* sequence = reinterpret_cast<LV2_Atom_Sequence*>(sequenceStorage.data());
    const LV2_URID midiType = map(LV2_MIDI__MidiEvent);
    VstEvent* const* list = &events->events[0];
    for (int32_t i = 0; i < events->numEvents; ++i) {
        const VstEvent* event = list[i];
        if (!event || event->type != kVstMidiType) {
            continue;
        }
        VstMidiEvent midi;
        std::memcpy(&midi, event, sizeof midi);
        const uint8_t status = static_cast<uint8_t>(midi.midiData[0]);
        const uint32_t size = status >= 0xF8 ? 1 : ((status & 0xE0) == 0xC0 ? 2 : 3);
        struct {
            LV2_Atom_Event header;
            uint8_t bytes[4];
        } atom{};
        atom.header.time.frames = midi.deltaFrames;
        atom.header.body.type = midiType;
        atom.header.body.size = size;
        std::memcpy(atom.bytes, midi.midiData, size);
        lv2_atom_sequence_append_event(sequence, kSequenceBytes - sizeof(LV2_Atom), &atom.header);
    }
}

void CLv2Adapter::flushControls() {
    if (!controlsPending || !instance) {
        return;
    }
    auto* empty = reinterpret_cast<LV2_Atom_Sequence*>(emptySequence.data());
    if (midiPort >= 0) {
        lilv_instance_connect_port(instance, static_cast<uint32_t>(midiPort), empty);
    }
    for (uint32_t p : audioIns) {
        lilv_instance_connect_port(instance, p, silence.data());
    }
    for (uint32_t p : audioOuts) {
        lilv_instance_connect_port(instance, p, scratch.data());
    }
    lilv_instance_run(instance, 0);
    controlsPending = false;
    used = true;
}

void CLv2Adapter::process(float** inputs, float** outputs, int32_t frames, bool accumulate) {
    const bool replacing = !accumulate;
    if (!instance || frames < 0 || frames > kMaxBlock) {
        return;
    }
    auto* sequence = reinterpret_cast<LV2_Atom_Sequence*>(sequenceStorage.data());
    if (midiPort >= 0) {
        lilv_instance_connect_port(instance, static_cast<uint32_t>(midiPort), sequence);
    }
    for (size_t c = 0; c < audioIns.size(); ++c) {
        float* in = inputs && inputs[c] ? inputs[c] : silence.data();
        lilv_instance_connect_port(instance, audioIns[c], in);
    }
    std::vector<std::vector<float>> sums;
    for (size_t c = 0; c < audioOuts.size(); ++c) {
        float* out = outputs ? outputs[c] : nullptr;
        if (!replacing || !out) {
            sums.emplace_back(static_cast<size_t>(frames), 0.0f);
            out = sums.back().data();
        }
        lilv_instance_connect_port(instance, audioOuts[c], out);
    }
    lilv_instance_run(instance, static_cast<uint32_t>(frames));
    controlsPending = false;
    used = true;
    if (!replacing) {
        for (size_t c = 0, s = 0; c < audioOuts.size(); ++c) {
            if (outputs && outputs[c]) {
                for (int32_t i = 0; i < frames; ++i) {
                    outputs[c][i] += sums[s][static_cast<size_t>(i)];
                }
            }
            ++s;
        }
    }
    lv2_atom_sequence_clear(sequence);
}

bool CLv2Adapter::saveState(CProperties& properties, bool applyPorts) {
    if (!stateInterface || !stateInterface->save) {
        return false;
    }
    if (applyPorts) {
        flushControls();
    }
    struct SStore {
        static LV2_State_Status store(LV2_State_Handle handle, uint32_t key, const void* value,
                                      size_t size, uint32_t type, uint32_t) {
            auto* out = static_cast<CProperties*>(handle);
            const auto* bytes = static_cast<const uint8_t*>(value);
            (*out)[key] = {type, std::vector<uint8_t>(bytes, bytes + size)};
            return LV2_STATE_SUCCESS;
        }
    };
    const LV2_Feature* none[] = {&mapFeature, nullptr};
    return stateInterface->save(lilv_instance_get_handle(instance), SStore::store, &properties,
                                LV2_STATE_IS_POD, none) == LV2_STATE_SUCCESS;
}

bool CLv2Adapter::restoreState(const CProperties& properties) {
    if (!stateInterface || !stateInterface->restore) {
        return false;
    }
    struct SRetrieve {
        static const void* retrieve(LV2_State_Handle handle, uint32_t key, size_t* size,
                                    uint32_t* type, uint32_t* flags) {
            const auto* in = static_cast<const CProperties*>(handle);
            auto found = in->find(key);
            if (found == in->end()) {
                return nullptr;
            }
            *size = found->second.second.size();
            *type = found->second.first;
            *flags = LV2_STATE_IS_POD;
            return found->second.second.data();
        }
    };
    const LV2_Feature* none[] = {&mapFeature, nullptr};
    return stateInterface->restore(lilv_instance_get_handle(instance), SRetrieve::retrieve,
                                   const_cast<CProperties*>(&properties), 0,
                                   none) == LV2_STATE_SUCCESS;
}

void CLv2Adapter::selectProgram(int32_t program) {
    currentProgram = program;
    if (static_cast<size_t>(program) < presets.size()) {
        LilvState* state = lilv_state_new_from_world(world, &mapFeatureData,
                                                     presets[static_cast<size_t>(program)]);
        if (state) {
            struct SSet {
                static void set(const char* symbol, void* data, const void* value, uint32_t size,
                                uint32_t) {
                    auto* self = static_cast<CLv2Adapter*>(data);
                    LilvNode* wanted = lilv_new_string(self->world, symbol);
                    const LilvPort* port = lilv_plugin_get_port_by_symbol(self->plugin, wanted);
                    lilv_node_free(wanted);
                    if (!port || size != sizeof(float)) {
                        return;
                    }
                    const uint32_t index = lilv_port_get_index(self->plugin, port);
                    float v;
                    std::memcpy(&v, value, sizeof v);
                    for (size_t k = 0; k < self->controlPorts.size(); ++k) {
                        if (self->controlPorts[k] == index) {
                            self->setParameter(static_cast<int32_t>(k), v);
                        }
                    }
                }
            };
            lilv_state_emit_port_values(state, SSet::set, this);
            lilv_state_free(state);
        }
        programName = presetLabels[static_cast<size_t>(program)];
        return;
    }
    for (size_t k = 0; k < controls.size(); ++k) {
        setParameter(static_cast<int32_t>(k), defaults[k]);
    }
    programName = "Init";
}

intptr_t CLv2Adapter::query(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
    if (!texts || !instance) {
        return 0;
    }
    if (opcode == effGetParamDisplay) {
        flushControls(); // the text shows the value the instance holds
    }
    return texts->query(lilv_instance_get_handle(instance), opcode, index, value, ptr, opt);
}

intptr_t CLv2Adapter::dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr,
                               float opt) {
    switch (opcode) {
    case effSetSampleRate: {
        std::string error;
        if (opt > 0.0f && opt != sampleRate) {
            instantiate(opt, error);
        }
        return 0;
    }
    case effMainsChanged:
        if (instance && (value != 0) != active) {
            if (value != 0) {
                lilv_instance_activate(instance);
            } else {
                lilv_instance_deactivate(instance);
            }
            active = value != 0;
        }
        return 0;
    case effProcessEvents:
        if (ptr) {
            queueEvents(static_cast<const VstEvents*>(ptr));
        }
        return 1;
    case effSetProgram:
        if (value >= 0 && value < kNumPrograms) {
            selectProgram(static_cast<int32_t>(value));
        }
        return 0;
    case effGetProgram:
        return currentProgram;
    case effSetProgramName:
        if (ptr) {
            programName = static_cast<const char*>(ptr);
        }
        return 0;
    case effGetProgramName:
        if (ptr) {
            copyText(ptr, programName, kVstProgramNameSize);
        }
        return 0;
    case effGetProgramNameIndexed:
        if (!ptr || index < 0 || index >= kNumPrograms) {
            return 0;
        }
        copyText(ptr,
                 static_cast<size_t>(index) < presets.size()
                     ? presetLabels[static_cast<size_t>(index)]
                     : std::string("Init"),
                 kVstProgramNameSize);
        return 1;
    case effGetParamName:
        if (ptr && index >= 0 && static_cast<size_t>(index) < controlPorts.size()) {
            const LilvPort* port =
                lilv_plugin_get_port_by_index(plugin, controlPorts[static_cast<size_t>(index)]);
            LilvNode* name = lilv_port_get_name(plugin, port);
            copyText(ptr, name ? lilv_node_as_string(name) : "", kVstParamTextSize * 4);
            lilv_node_free(name);
        }
        return 0;
    case effGetEffectName:
        if (ptr && query(opcode, index, 0, ptr, 0.0f) == 0) {
            LilvNode* name = lilv_plugin_get_name(plugin);
            copyText(ptr, name ? lilv_node_as_string(name) : "", kVstEffectNameSize);
            lilv_node_free(name);
            return 1;
        }
        return 1;
    case effGetChunk: {
        CProperties state;
        const LV2_URID key = map(TALVIR_LV2_STATE_PROGRAM);
        if (!ptr || index == 0 || !saveState(state, false) || state.count(key) == 0) {
            return 0;
        }
        static thread_local std::vector<uint8_t> chunk;
        chunk = state[key].second;
        // The ports not yet run hold the newer values: a record carries them as the VST 2
        // record does (running the instance only to apply them would move its smoothing).
        if (chunk.size() == sizeof(ProgramRecord) && controls.size() == kNumParams) {
            std::memcpy(chunk.data() + offsetof(ProgramRecord, values), controls.data(),
                        sizeof(float) * kNumParams);
        }
        *static_cast<void**>(ptr) = chunk.data();
        return static_cast<intptr_t>(chunk.size());
    }
    case effSetChunk: {
        if (!ptr || index == 0 || value <= 0) {
            return 0;
        }
        CProperties state;
        const auto* bytes = static_cast<const uint8_t*>(ptr);
        state[map(TALVIR_LV2_STATE_PROGRAM)] = {
            map(LV2_ATOM__Chunk), std::vector<uint8_t>(bytes, bytes + static_cast<size_t>(value))};
        return restoreState(state) ? 1 : 0;
    }
    case effEditOpen: {
        if (ui) {
            return 1;
        }
        std::string error;
        ui = openLv2Ui(*this, ptr, error);
        return ui ? 1 : 0;
    }
    case effEditIdle:
        if (ui) {
            idleLv2Ui(ui);
        }
        return 0;
    case effEditClose:
        if (ui) {
            closeLv2Ui(ui);
            ui = nullptr;
        }
        return 0;
    case effGetParamDisplay:
    case effGetParamLabel:
    case effGetVendorString:
    case effGetProductString:
    case effGetVendorVersion:
    case effVendorSpecific:
    case effCanDo:
    case effGetVstVersion:
    case effEditGetRect:
        return query(opcode, index, value, ptr, opt);
    default:
        return 0;
    }
}
