#include "tools/talvir-host/vst3_adapter.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <new>

#include "host/vendor_requests.h"
#include "tools/talvir-host/adapter_record.h"
#include "tools/talvir-host/library_loader.h"
#include "tools/talvir-host/vst3_adapter_platform.h"
#include "tools/talvir-host/vst3_adapter_plugin.h"

namespace {

constexpr const char* kAudioModuleClass = "Audio Module Class";
constexpr int32_t kStereo = V3_SPEAKER_L | V3_SPEAKER_R;
constexpr int16_t kControllerPitchBend = 129;

using FactoryProc = void* (*)();

bool endsWith(const std::string& text, const std::string& suffix) {
    return text.size() > suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Channels of the component's first bus of that kind and direction; 0 without one.
int32_t busChannels(void* component, int32_t media, int32_t direction) {
    const auto* table = tableOf<v3_component_cpp>(component);
    v3_bus_info info{};
    if (table->comp.get_bus_count(component, media, direction) < 1 ||
        table->comp.get_bus_info(component, media, direction, 0, &info) != V3_OK) {
        return 0;
    }
    return info.channel_count;
}

// The library inside the bundle folder for this platform ("Contents/x86_64-linux/NAME.so");
// the path itself when it names a file.
std::string vst3LibraryIn(const std::string& path) {
    std::error_code failed;
    std::filesystem::path bundle(path);
    if (!std::filesystem::is_directory(bundle, failed)) {
        return path;
    }
    if (!bundle.has_filename()) {
        bundle = bundle.parent_path();
    }
    const std::string name = bundle.stem().string() + kVst3LibrarySuffix;
    return (bundle / "Contents" / kVst3BundleArchitecture / name).string();
}

} // namespace

bool isVst3Path(const std::string& path) {
    std::string trimmed = path;
    while (trimmed.size() > 1 && (trimmed.back() == '/' || trimmed.back() == '\\')) {
        trimmed.pop_back();
    }
    return endsWith(trimmed, ".vst3") || trimmed.find(".vst3/Contents/") != std::string::npos ||
           trimmed.find(".vst3\\Contents\\") != std::string::npos;
}

AEffect* openVst3Plugin(const std::string& path, audioMasterCallback callback, std::string& error) {
    CVst3Adapter* adapter = new (std::nothrow) CVst3Adapter(callback);
    if (!adapter) {
        error = "out of memory";
        return nullptr;
    }
    if (!adapter->open(path, error)) {
        delete adapter;
        return nullptr;
    }
    return adapter->record();
}

CVst3Adapter::CVst3Adapter(audioMasterCallback callback) : callback(callback), hostObjects(this) {
    CAdapterRecord<CVst3Adapter>::fill(effect, this);
}

CVst3Adapter::~CVst3Adapter() {
    releaseView();
    deactivate();
    if (componentPoint && controllerPoint) {
        tableOf<v3_connection_point_cpp>(componentPoint)
            ->point.disconnect(componentPoint, static_cast<v3_connection_point**>(controllerPoint));
        tableOf<v3_connection_point_cpp>(controllerPoint)
            ->point.disconnect(controllerPoint, static_cast<v3_connection_point**>(componentPoint));
    }
    releaseInterface(componentPoint);
    releaseInterface(controllerPoint);
    releaseInterface(midiMapping);
    releaseInterface(units);
    if (controller) {
        if (separateController) {
            tableOf<v3_edit_controller_cpp>(controller)->base.terminate(controller);
        }
        releaseInterface(controller);
    }
    releaseInterface(processor);
    if (component) {
        tableOf<v3_component_cpp>(component)->base.terminate(component);
        releaseInterface(component);
    }
    releaseInterface(factory);
    if (moduleEntered) {
        vst3LeaveModule(library);
    }
    closeLibrary(library);
}

bool CVst3Adapter::open(const std::string& path, std::string& error) {
    const std::string file = vst3LibraryIn(path);
    std::string reason;
    library = openLibrary(file, reason);
    if (!library) {
        error = "cannot open " + file + ": " + reason;
        return false;
    }
    auto entry = reinterpret_cast<FactoryProc>(findLibrarySymbol(library, "GetPluginFactory"));
    if (!entry) {
        error = file + " exports no GetPluginFactory";
        return false;
    }
    if (!vst3EnterModule(library)) {
        error = file + ": the module entry refused to start";
        return false;
    }
    moduleEntered = true;
    factory = entry();
    if (!factory) {
        error = file + " gave no plug-in factory";
        return false;
    }
    if (void* third = queryInterface(factory, v3_plugin_factory_3_iid)) {
        tableOf<v3_plugin_factory_cpp>(third)->v3.set_host_context(
            third, reinterpret_cast<v3_funknown**>(&hostObjects.application));
        releaseInterface(third);
    }
    if (!createInstance(factory, error)) {
        return false;
    }
    readLayout();
    readMidiMapping();
    return true;
}

bool CVst3Adapter::createInstance(void* from, std::string& error) {
    const auto* table = tableOf<v3_plugin_factory_cpp>(from);
    v3_factory_info factoryInfo{};
    if (table->v1.get_factory_info(from, &factoryInfo) == V3_OK) {
        factoryInfo.vendor[sizeof factoryInfo.vendor - 1] = 0;
        vendor = factoryInfo.vendor;
    }
    const int32_t count = table->v1.num_classes(from);
    void* third = queryInterface(from, v3_plugin_factory_3_iid);
    for (int32_t i = 0; i < count && !component; ++i) {
        v3_class_info info{};
        if (table->v1.get_class_info(from, i, &info) != V3_OK ||
            std::strncmp(info.category, kAudioModuleClass, sizeof info.category) != 0) {
            continue;
        }
        info.name[sizeof info.name - 1] = 0;
        className = info.name;
        v3_class_info_3 details{};
        if (third && tableOf<v3_plugin_factory_cpp>(third)->v3.get_class_info_utf16(
                         third, i, &details) == V3_OK) {
            className = textOf(details.name, 64);
            const std::string classVendor = textOf(details.vendor, 64);
            vendor = classVendor.empty() ? vendor : classVendor;
            version = textOf(details.version, 64);
        }
        void* made = nullptr;
        if (table->v1.create_instance(from, info.class_id, v3_component_iid, &made) != V3_OK ||
            !made) {
            continue;
        }
        component = made;
        auto* context = reinterpret_cast<v3_funknown**>(&hostObjects.application);
        if (tableOf<v3_component_cpp>(component)->base.initialize(component, context) != V3_OK) {
            releaseInterface(component);
            error = "the plug-in's component refused to start";
            releaseInterface(third);
            return false;
        }
    }
    releaseInterface(third);
    if (!component) {
        error = "the library offers no audio processor";
        return false;
    }
    processor = queryInterface(component, v3_audio_processor_iid);
    if (!processor) {
        error = "the plug-in's component is no audio processor";
        return false;
    }
    controller = queryInterface(component, v3_edit_controller_iid);
    if (!controller && !connectController()) {
        error = "the plug-in has no edit controller";
        return false;
    }
    tableOf<v3_edit_controller_cpp>(controller)
        ->ctrl.set_component_handler(
            controller, reinterpret_cast<v3_component_handler**>(&hostObjects.handler));
    midiMapping = queryInterface(controller, v3_midi_mapping_iid);
    units = queryInterface(controller, v3_unit_information_iid);
    return true;
}

// A controller class of its own: created, started and connected to the component, and given
// the component's state, as hosts do.
bool CVst3Adapter::connectController() {
    v3_tuid id{};
    if (tableOf<v3_component_cpp>(component)->comp.get_controller_class_id(component, id) !=
        V3_OK) {
        return false;
    }
    void* made = nullptr;
    if (tableOf<v3_plugin_factory_cpp>(factory)->v1.create_instance(
            factory, id, v3_edit_controller_iid, &made) != V3_OK ||
        !made) {
        return false;
    }
    controller = made;
    auto* context = reinterpret_cast<v3_funknown**>(&hostObjects.application);
    if (tableOf<v3_edit_controller_cpp>(controller)->base.initialize(controller, context) !=
        V3_OK) {
        releaseInterface(controller);
        return false;
    }
    separateController = true;
    componentPoint = queryInterface(component, v3_connection_point_iid);
    controllerPoint = queryInterface(controller, v3_connection_point_iid);
    if (componentPoint && controllerPoint) {
        tableOf<v3_connection_point_cpp>(componentPoint)
            ->point.connect(componentPoint, static_cast<v3_connection_point**>(controllerPoint));
        tableOf<v3_connection_point_cpp>(controllerPoint)
            ->point.connect(controllerPoint, static_cast<v3_connection_point**>(componentPoint));
    }
    std::vector<uint8_t> bytes;
    if (saveState(bytes)) {
        CVst3MemoryStream stream(bytes);
        tableOf<v3_edit_controller_cpp>(controller)
            ->ctrl.set_component_state(controller, static_cast<v3_bstream**>(stream.object()));
    }
    return true;
}

void CVst3Adapter::readLayout() {
    effect.numInputs = busChannels(component, V3_AUDIO, V3_INPUT);
    effect.numOutputs = busChannels(component, V3_AUDIO, V3_OUTPUT);
    const auto* ctrl = &tableOf<v3_edit_controller_cpp>(controller)->ctrl;
    const int32_t count = ctrl->get_parameter_count(controller);
    for (int32_t i = 0; i < count && i < 100000; ++i) {
        v3_param_info info{};
        if (ctrl->get_parameter_info(controller, i, &info) != V3_OK) {
            continue;
        }
        if (info.flags & V3_PARAM_PROGRAM_CHANGE) {
            hasProgramParameter = true;
            programParameter = info.param_id;
            programSteps = info.step_count;
        } else if (!(info.flags & V3_PARAM_IS_HIDDEN)) {
            parameterIds.push_back(info.param_id);
            parameterSteps.push_back(info.step_count);
        }
    }
    effect.numParams = static_cast<int32_t>(parameterIds.size());
    if (units) {
        const auto* unit = &tableOf<v3_unit_information_cpp>(units)->unit;
        for (int32_t i = 0; i < unit->get_unit_count(units); ++i) {
            v3_unit_info info{};
            if (unit->get_unit_info(units, i, &info) == V3_OK && info.id == 0) {
                programListId = info.program_list_id;
            }
        }
        for (int32_t i = 0; i < unit->get_program_list_count(units); ++i) {
            v3_program_list_info info{};
            if (unit->get_program_list_info(units, i, &info) == V3_OK && info.id == programListId) {
                effect.numPrograms = info.programCount;
            }
        }
    }
    if (effect.numPrograms == 0 && hasProgramParameter) {
        effect.numPrograms = programSteps + 1;
    }
    effect.flags = effFlagsCanReplacing | effFlagsProgramChunks;
    if (tableOf<v3_component_cpp>(component)->comp.get_bus_count(component, V3_EVENT, V3_INPUT) >
        0) {
        effect.flags |= effFlagsIsSynth;
    }
    if (createView()) {
        effect.flags |= effFlagsHasEditor;
        releaseView();
    }
}

void CVst3Adapter::readMidiMapping() {
    midiParameters.assign(static_cast<size_t>(16 * kMappedControllers), kNoParameter);
    if (!midiMapping) {
        return;
    }
    const auto* map = &tableOf<v3_midi_mapping_cpp>(midiMapping)->map;
    for (int16_t channel = 0; channel < 16; ++channel) {
        for (int16_t cc = 0; cc < kMappedControllers; ++cc) {
            v3_param_id id = kNoParameter;
            if (map->get_midi_controller_assignment(midiMapping, 0, channel, cc, &id) == V3_OK) {
                midiParameters[static_cast<size_t>(channel * kMappedControllers + cc)] = id;
            }
        }
    }
}

int32_t CVst3Adapter::indexOf(v3_param_id id) const {
    for (size_t i = 0; i < parameterIds.size(); ++i) {
        if (parameterIds[i] == id) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

bool CVst3Adapter::activate() {
    if (active) {
        return true;
    }
    const auto* comp = &tableOf<v3_component_cpp>(component)->comp;
    const auto* proc = &tableOf<v3_audio_processor_cpp>(processor)->proc;
    v3_speaker_arrangement in = kStereo;
    v3_speaker_arrangement out = kStereo;
    proc->set_bus_arrangements(processor, &in, effect.numInputs > 0 ? 1 : 0, &out, 1);
    if (effect.numInputs > 0) {
        comp->activate_bus(component, V3_AUDIO, V3_INPUT, 0, 1);
    }
    comp->activate_bus(component, V3_AUDIO, V3_OUTPUT, 0, 1);
    if (effect.flags & effFlagsIsSynth) {
        comp->activate_bus(component, V3_EVENT, V3_INPUT, 0, 1);
    }
    v3_process_setup setup{V3_REALTIME, V3_SAMPLE_32, blockSize, sampleRate};
    if (proc->setup_processing(processor, &setup) != V3_OK ||
        comp->set_active(component, 1) != V3_OK) {
        return false;
    }
    active = true;
    processing = proc->set_processing(processor, 1) == V3_OK;
    accumulateBuffer.assign(static_cast<size_t>(blockSize) * 2, 0.0f);
    return true;
}

void CVst3Adapter::deactivate() {
    if (!active) {
        return;
    }
    if (processing) {
        tableOf<v3_audio_processor_cpp>(processor)->proc.set_processing(processor, 0);
        processing = false;
    }
    tableOf<v3_component_cpp>(component)->comp.set_active(component, 0);
    active = false;
}

void CVst3Adapter::beginEdit(v3_param_id id) {
    const int32_t index = indexOf(id);
    if (index >= 0 && callback) {
        callback(&effect, audioMasterBeginEdit, index, 0, nullptr, 0.0f);
    }
}

// The processor hears the edit with its next call, as from a host's automation.
void CVst3Adapter::performEdit(v3_param_id id, double value) {
    queueChange(id, 0, value);
    const int32_t index = indexOf(id);
    if (index >= 0 && callback) {
        callback(&effect, audioMasterAutomate, index, 0, nullptr, static_cast<float>(value));
    }
}

void CVst3Adapter::endEdit(v3_param_id id) {
    const int32_t index = indexOf(id);
    if (index >= 0 && callback) {
        callback(&effect, audioMasterEndEdit, index, 0, nullptr, 0.0f);
    }
}

void CVst3Adapter::restartComponent(int32_t flags) {
    if ((flags & V3_RESTART_PARAM_VALUES_CHANGED) && callback) {
        callback(&effect, audioMasterUpdateDisplay, 0, 0, nullptr, 0.0f);
    }
}

std::string CVst3Adapter::parameterText(int32_t index, bool name) {
    if (index < 0 || index >= effect.numParams) {
        return "";
    }
    const auto* ctrl = &tableOf<v3_edit_controller_cpp>(controller)->ctrl;
    const v3_param_id id = parameterIds[static_cast<size_t>(index)];
    v3_str_128 text{};
    if (name) {
        for (int32_t i = 0; i < ctrl->get_parameter_count(controller); ++i) {
            v3_param_info info{};
            if (ctrl->get_parameter_info(controller, i, &info) == V3_OK && info.param_id == id) {
                return textOf(info.title, 128);
            }
        }
        return "";
    }
    const double value = ctrl->get_parameter_normalised(controller, id);
    if (ctrl->get_parameter_string_for_value(controller, id, value, text) != V3_OK) {
        return "";
    }
    return textOf(text, 128);
}

intptr_t CVst3Adapter::dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                float opt) {
    // Text buffers of our commands hold at least 64 bytes.
    constexpr size_t kTextSize = 64;
    char* text = static_cast<char*>(ptr);
    switch (opcode) {
    case effSetSampleRate:
        if (opt > 0.0f && !active) {
            sampleRate = opt;
        }
        return 0;
    case effSetBlockSize:
        if (value > 0 && value <= (1 << 24) && !active) {
            blockSize = static_cast<int32_t>(value);
        }
        return 0;
    case effMainsChanged:
        if (value == 0) {
            deactivate();
        } else {
            activate();
        }
        return 0;
    case effGetParamName:
    case effGetParamDisplay:
        if (text) {
            copyBounded(text, parameterText(index, opcode == effGetParamName), kTextSize);
        }
        return 0;
    case effGetParamLabel: // the display text carries the unit
        if (text) {
            text[0] = 0;
        }
        return 0;
    case effCanBeAutomated:
        return index >= 0 && index < effect.numParams ? 1 : 0;
    case effString2Parameter: {
        if (!text || index < 0 || index >= effect.numParams) {
            return 0;
        }
        v3_str_128 wide{};
        copyText(wide, text, 128);
        double number = 0.0;
        const v3_param_id id = parameterIds[static_cast<size_t>(index)];
        if (tableOf<v3_edit_controller_cpp>(controller)
                ->ctrl.get_parameter_value_for_string(controller, id, wide, &number) != V3_OK) {
            return 0;
        }
        setParameter(index, static_cast<float>(number));
        return 1;
    }
    case effProcessEvents:
        queueMidi(static_cast<const VstEvents*>(ptr));
        return 1;
    case effGetEffectName:
    case effGetProductString:
        if (text) {
            copyBounded(text, className, kTextSize);
        }
        return 1;
    case effGetVendorString:
        if (text) {
            copyBounded(text, vendor, kTextSize);
        }
        return 1;
    case effGetVendorVersion:
        return std::atoi(version.c_str());
    case effGetVstVersion:
        return 2400;
    case effCanDo:
        if (text && (std::strcmp(text, "receiveVstEvents") == 0 ||
                     std::strcmp(text, "receiveVstMidiEvent") == 0)) {
            return (effect.flags & effFlagsIsSynth) ? 1 : -1;
        }
        if (text && std::strcmp(text, kEditorScaleCapability) == 0) {
            return (effect.flags & effFlagsHasEditor) ? 1 : 0;
        }
        return 0;
    case effVendorSpecific:
        if (index == kEditorScaleIndex && value == kEditorScaleValue && opt > 0.0f) {
            return editorRequest(opcode, ptr, opt);
        }
        return 0;
    case effEditGetRect:
    case effEditOpen:
    case effEditClose:
    case effEditIdle:
        return editorRequest(opcode, ptr, opt);
    case effEditKeyDown:
    case effEditKeyUp:
        return -1; // the editor takes its keys from its own window
    case effSetProgram:
    case effGetProgram:
    case effSetProgramName:
    case effGetProgramName:
    case effGetProgramNameIndexed:
    case effGetChunk:
    case effSetChunk:
        return programRequest(opcode, index, value, ptr);
    default:
        return 0;
    }
}

bool CVst3Adapter::createView() {
    if (view) {
        return true;
    }
    view = tableOf<v3_edit_controller_cpp>(controller)->ctrl.create_view(controller, "editor");
    if (!view) {
        return false;
    }
    const auto* table = &tableOf<v3_plugin_view_cpp>(view)->view;
    if (table->is_platform_type_supported(view, kVst3ViewPlatformType) != V3_OK) {
        releaseView();
        return false;
    }
    table->set_frame(view, reinterpret_cast<v3_plugin_frame**>(&hostObjects.frame));
    return true;
}

void CVst3Adapter::releaseView() {
    if (!view) {
        return;
    }
    const auto* table = &tableOf<v3_plugin_view_cpp>(view)->view;
    if (viewOpen) {
        table->removed(view);
        viewOpen = false;
    }
    table->set_frame(view, nullptr);
    releaseInterface(view);
}

void CVst3Adapter::applyScale() {
    if (editorScale <= 0.0f) {
        return;
    }
    if (void* scale = queryInterface(view, v3_plugin_view_content_scale_iid)) {
        tableOf<v3_plugin_view_content_scale_cpp>(scale)->scale.set_content_scale_factor(
            scale, editorScale);
        releaseInterface(scale);
    }
}

// Only an open editor: the host's window is sized for it, then the view is told its size.
bool CVst3Adapter::resizeView(v3_view_rect* rect) {
    if (!rect || !view || !viewOpen) {
        return false;
    }
    const int32_t width = rect->right - rect->left;
    const int32_t height = rect->bottom - rect->top;
    char canDo[] = "sizeWindow";
    if (width <= 0 || height <= 0 || callback(&effect, audioMasterCanDo, 0, 0, canDo, 0.0f) != 1 ||
        callback(&effect, audioMasterSizeWindow, width, height, nullptr, 0.0f) == 0) {
        return false;
    }
    v3_view_rect size{0, 0, width, height};
    tableOf<v3_plugin_view_cpp>(view)->view.on_size(view, &size);
    return true;
}

intptr_t CVst3Adapter::editorRequest(int32_t opcode, void* ptr, float opt) {
    if (!(effect.flags & effFlagsHasEditor)) {
        return 0;
    }
    switch (opcode) {
    case effVendorSpecific:
        // The scale reaches the view once it exists, before its size is asked for; an open
        // view gets it at once and asks its frame for its new size.
        editorScale = opt;
        if (view) {
            applyScale();
        }
        return 1;
    case effEditGetRect: {
        if (!ptr) {
            return 0;
        }
        *static_cast<ERect**>(ptr) = nullptr;
        if (!createView()) {
            return 0;
        }
        applyScale();
        v3_view_rect rect{};
        if (tableOf<v3_plugin_view_cpp>(view)->view.get_size(view, &rect) != V3_OK) {
            return 0;
        }
        editorRect = ERect{0, 0, static_cast<int16_t>(rect.bottom - rect.top),
                           static_cast<int16_t>(rect.right - rect.left)};
        *static_cast<ERect**>(ptr) = &editorRect;
        return 1;
    }
    case effEditOpen:
        if (!createView()) {
            return 0;
        }
        viewOpen = tableOf<v3_plugin_view_cpp>(view)->view.attached(view, ptr,
                                                                    kVst3ViewPlatformType) == V3_OK;
        return viewOpen ? 1 : 0;
    case effEditClose:
        releaseView();
        return 0;
    default:
        loop.dispatch();
        return 0;
    }
}
