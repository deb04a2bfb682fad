#include "tools/talvir-host/clap_adapter.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include <clap/ext/audio-ports.h>
#include <clap/ext/note-ports.h>
#include <clap/ext/thread-check.h>

#include "host/vendor_requests.h"
#include "instrument/program_record.h"
#include "tools/talvir-host/adapter_record.h"
#include "tools/talvir-host/clap_adapter_plugin.h"
#include "tools/talvir-host/clap_adapter_window.h"
#include "tools/talvir-host/library_loader.h"

namespace {

CClapAdapter* adapterOf(const clap_host_t* host) {
    return host ? static_cast<CClapAdapter*>(host->host_data) : nullptr;
}

const void* hostExtension(const clap_host_t* host, const char* id);

void hostRequestRestart(const clap_host_t*) {}
void hostRequestProcess(const clap_host_t*) {}
void hostRequestCallback(const clap_host_t* host) {
    if (CClapAdapter* adapter = adapterOf(host)) {
        adapter->requestCallback();
    }
}

void paramsRescan(const clap_host_t*, clap_param_rescan_flags) {}
void paramsClear(const clap_host_t*, clap_id, clap_param_clear_flags) {}
void paramsRequestFlush(const clap_host_t* host) {
    if (CClapAdapter* adapter = adapterOf(host)) {
        adapter->requestFlush();
    }
}
const clap_host_params_t kHostParams = {paramsRescan, paramsClear, paramsRequestFlush};

void stateMarkDirty(const clap_host_t*) {}
const clap_host_state_t kHostState = {stateMarkDirty};

bool timerRegister(const clap_host_t* host, uint32_t periodMs, clap_id* id) {
    CClapAdapter* adapter = adapterOf(host);
    return adapter && id && adapter->registerTimer(periodMs, id);
}
bool timerUnregister(const clap_host_t* host, clap_id id) {
    CClapAdapter* adapter = adapterOf(host);
    return adapter && adapter->unregisterTimer(id);
}
const clap_host_timer_support_t kHostTimers = {timerRegister, timerUnregister};

bool threadIsMain(const clap_host_t* host) {
    CClapAdapter* adapter = adapterOf(host);
    return adapter && adapter->onMainThread() && !adapter->inProcess();
}
bool threadIsAudio(const clap_host_t* host) {
    CClapAdapter* adapter = adapterOf(host);
    return adapter && adapter->inProcess();
}
const clap_host_thread_check_t kHostThreads = {threadIsMain, threadIsAudio};

void guiResizeHintsChanged(const clap_host_t*) {}
bool guiRequestResize(const clap_host_t* host, uint32_t width, uint32_t height) {
    CClapAdapter* adapter = adapterOf(host);
    return adapter && adapter->requestResize(width, height);
}
bool guiRequestShow(const clap_host_t*) {
    return false;
}
bool guiRequestHide(const clap_host_t*) {
    return false;
}
void guiClosed(const clap_host_t*, bool) {}
const clap_host_gui_t kHostGui = {guiResizeHintsChanged, guiRequestResize, guiRequestShow,
                                  guiRequestHide, guiClosed};

const void* hostExtension(const clap_host_t*, const char* id) {
    if (!id) {
        return nullptr;
    }
    if (std::strcmp(id, CLAP_EXT_PARAMS) == 0) {
        return &kHostParams;
    }
    if (std::strcmp(id, CLAP_EXT_STATE) == 0) {
        return &kHostState;
    }
    if (std::strcmp(id, CLAP_EXT_TIMER_SUPPORT) == 0) {
        return &kHostTimers;
    }
    if (std::strcmp(id, CLAP_EXT_THREAD_CHECK) == 0) {
        return &kHostThreads;
    }
    if (std::strcmp(id, CLAP_EXT_GUI) == 0) {
        return &kHostGui;
    }
    return nullptr;
}

// Channels of the plug-in's first (main) audio port in one direction; 0 without one.
uint32_t mainPortChannels(const clap_plugin_t* plugin, bool input) {
    const auto* ports = static_cast<const clap_plugin_audio_ports_t*>(
        plugin->get_extension(plugin, CLAP_EXT_AUDIO_PORTS));
    clap_audio_port_info_t info{};
    if (!ports || ports->count(plugin, input) == 0 || !ports->get(plugin, 0, input, &info)) {
        return 0;
    }
    return info.channel_count;
}

bool takesNotes(const clap_plugin_t* plugin) {
    const auto* ports = static_cast<const clap_plugin_note_ports_t*>(
        plugin->get_extension(plugin, CLAP_EXT_NOTE_PORTS));
    return ports && ports->count(plugin, true) > 0;
}

bool hasFeature(const clap_plugin_descriptor_t* descriptor, const char* feature) {
    for (const char* const* f = descriptor->features; f && *f; ++f) {
        if (std::strcmp(*f, feature) == 0) {
            return true;
        }
    }
    return false;
}

} // namespace

bool isClapPath(const std::string& path) {
    const std::string suffix = ".clap";
    return path.size() > suffix.size() &&
           path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0;
}

AEffect* openClapPlugin(const std::string& path, audioMasterCallback callback, std::string& error) {
    CClapAdapter* adapter = new (std::nothrow) CClapAdapter(callback);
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

CClapAdapter::CClapAdapter(audioMasterCallback callback)
    : callback(callback), mainThread(std::this_thread::get_id()) {
    CAdapterRecord<CClapAdapter>::fill(effect, this);
    std::memset(&host, 0, sizeof host);
    host.clap_version = CLAP_VERSION;
    host.host_data = this;
    host.name = "talvir-host";
    host.vendor = "Talvir";
    host.url = "";
    host.version = "1.0";
    host.get_extension = hostExtension;
    host.request_restart = hostRequestRestart;
    host.request_process = hostRequestProcess;
    host.request_callback = hostRequestCallback;
    pendingEvents.reserve(4096);
}

CClapAdapter::~CClapAdapter() {
    closeGui();
    deactivate();
    if (plugin) {
        plugin->destroy(plugin);
        plugin = nullptr;
    }
    if (entry) {
        entry->deinit();
        entry = nullptr;
    }
    closeLibrary(library);
    library = nullptr;
}

bool CClapAdapter::open(const std::string& path, std::string& error) {
    std::string reason;
    library = openLibrary(path, reason);
    if (!library) {
        error = "cannot open " + path + ": " + reason;
        return false;
    }
    const auto* found =
        static_cast<const clap_plugin_entry_t*>(findLibrarySymbol(library, "clap_entry"));
    if (!found || !clap_version_is_compatible(found->clap_version) || !found->init ||
        !found->deinit || !found->get_factory) {
        error = path + " exports no usable clap_entry";
        return false;
    }
    if (!found->init(path.c_str())) {
        error = path + ": clap_entry refused to start";
        return false;
    }
    entry = found;
    const auto* factory =
        static_cast<const clap_plugin_factory_t*>(entry->get_factory(CLAP_PLUGIN_FACTORY_ID));
    const clap_plugin_descriptor_t* descriptor = factory && factory->get_plugin_count(factory) > 0
                                                     ? factory->get_plugin_descriptor(factory, 0)
                                                     : nullptr;
    if (!descriptor || !descriptor->id) {
        error = path + " offers no plug-in";
        return false;
    }
    plugin = factory->create_plugin(factory, &host, descriptor->id);
    if (!plugin || !plugin->init(plugin)) {
        error = path + " made no instance";
        return false;
    }
    params =
        static_cast<const clap_plugin_params_t*>(plugin->get_extension(plugin, CLAP_EXT_PARAMS));
    state = static_cast<const clap_plugin_state_t*>(plugin->get_extension(plugin, CLAP_EXT_STATE));
    gui = static_cast<const clap_plugin_gui_t*>(plugin->get_extension(plugin, CLAP_EXT_GUI));
    timerSupport = static_cast<const clap_plugin_timer_support_t*>(
        plugin->get_extension(plugin, CLAP_EXT_TIMER_SUPPORT));

    effect.numParams = params ? static_cast<int32_t>(params->count(plugin)) : 0;
    effect.numInputs = static_cast<int32_t>(mainPortChannels(plugin, true));
    effect.numOutputs = static_cast<int32_t>(mainPortChannels(plugin, false));
    std::vector<uint8_t> bytes;
    if (saveState(bytes) && sessionProgramRecord(bytes, 0)) {
        effect.numPrograms = kNumPrograms;
    }
    effect.flags = effFlagsCanReplacing | (state ? effFlagsProgramChunks : 0);
    if (hasFeature(descriptor, CLAP_PLUGIN_FEATURE_INSTRUMENT) || takesNotes(plugin)) {
        effect.flags |= effFlagsIsSynth;
    }
    if (gui && gui->is_api_supported(plugin, kClapAdapterWindowApi, false)) {
        effect.flags |= effFlagsHasEditor;
    }
    return true;
}

bool CClapAdapter::onMainThread() const {
    return std::this_thread::get_id() == mainThread;
}

// Only an open editor on the main thread: the host's window is sized there.
bool CClapAdapter::requestResize(uint32_t width, uint32_t height) {
    char canDo[] = "sizeWindow";
    return guiOpen && onMainThread() && width <= INT32_MAX && height <= INT32_MAX &&
           callback(&effect, audioMasterCanDo, 0, 0, canDo, 0.0f) == 1 &&
           callback(&effect, audioMasterSizeWindow, static_cast<int32_t>(width),
                    static_cast<intptr_t>(height), nullptr, 0.0f) != 0;
}

bool CClapAdapter::activate() {
    if (active) {
        return true;
    }
    if (!plugin->activate(plugin, sampleRate, 1, blockSize)) {
        return false;
    }
    active = true;
    processing = plugin->start_processing(plugin);
    accumulateBuffer.assign(static_cast<size_t>(blockSize) * 2, 0.0f);
    return true;
}

void CClapAdapter::deactivate() {
    if (!active) {
        return;
    }
    if (processing) {
        plugin->stop_processing(plugin);
        processing = false;
    }
    plugin->deactivate(plugin);
    active = false;
}

bool CClapAdapter::registerTimer(uint32_t /*periodMs*/, clap_id* id) {
    *id = nextTimer++;
    timers.push_back(*id);
    return true;
}

bool CClapAdapter::unregisterTimer(clap_id id) {
    auto found = std::find(timers.begin(), timers.end(), id);
    if (found == timers.end()) {
        return false;
    }
    timers.erase(found);
    return true;
}

bool CClapAdapter::receive(const clap_event_header_t* header) {
    if (!header || header->space_id != CLAP_CORE_EVENT_SPACE_ID || !callback) {
        return true;
    }
    switch (header->type) {
    case CLAP_EVENT_PARAM_VALUE: {
        const auto* event = reinterpret_cast<const clap_event_param_value_t*>(header);
        callback(&effect, audioMasterAutomate, static_cast<int32_t>(event->param_id), 0, nullptr,
                 static_cast<float>(event->value));
        break;
    }
    case CLAP_EVENT_PARAM_GESTURE_BEGIN:
    case CLAP_EVENT_PARAM_GESTURE_END: {
        const auto* event = reinterpret_cast<const clap_event_param_gesture_t*>(header);
        callback(&effect,
                 header->type == CLAP_EVENT_PARAM_GESTURE_BEGIN ? audioMasterBeginEdit
                                                                : audioMasterEndEdit,
                 static_cast<int32_t>(event->param_id), 0, nullptr, 0.0f);
        break;
    }
    default:
        break;
    }
    return true;
}

std::string CClapAdapter::parameterText(int32_t index, bool name) {
    if (!params || index < 0 || index >= effect.numParams) {
        return "";
    }
    clap_param_info_t info{};
    if (!params->get_info(plugin, static_cast<uint32_t>(index), &info)) {
        return "";
    }
    if (name) {
        info.name[CLAP_NAME_SIZE - 1] = 0;
        return info.name;
    }
    double value = 0.0;
    char text[256] = {};
    if (!params->get_value(plugin, info.id, &value) ||
        !params->value_to_text(plugin, info.id, value, text, sizeof text)) {
        return "";
    }
    text[sizeof text - 1] = 0;
    return text;
}

intptr_t CClapAdapter::dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                float opt) {
    // Text buffers of our commands hold at least 64 bytes.
    constexpr int kTextSize = 64;
    char* text = static_cast<char*>(ptr);
    const clap_plugin_descriptor_t* descriptor = plugin->desc;
    switch (opcode) {
    case effSetSampleRate:
        if (opt > 0.0f) {
            sampleRate = opt;
        }
        return 0;
    case effSetBlockSize:
        if (value > 0 && value <= (1 << 24)) {
            blockSize = static_cast<uint32_t>(value);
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
            copyBounded(text, parameterText(index, opcode == effGetParamName).c_str(), kTextSize);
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
        double number = 0.0;
        if (!params || !text || index < 0 || index >= effect.numParams ||
            !params->text_to_value(plugin, static_cast<clap_id>(index), text, &number)) {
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
            copyBounded(text, descriptor->name, kTextSize);
        }
        return 1;
    case effGetVendorString:
        if (text) {
            copyBounded(text, descriptor->vendor, kTextSize);
        }
        return 1;
    case effGetVendorVersion:
        return descriptor->version ? std::atoi(descriptor->version) : 0;
    case effGetVstVersion:
        return 2400;
    case effCanDo:
        if (text && (std::strcmp(text, "receiveVstEvents") == 0 ||
                     std::strcmp(text, "receiveVstMidiEvent") == 0)) {
            return takesNotes(plugin) ? 1 : -1;
        }
        if (text && std::strcmp(text, kEditorScaleCapability) == 0) {
            return gui && gui->set_scale ? 1 : -1;
        }
        return 0;
    case effVendorSpecific:
        if (index == kEditorScaleIndex && value == kEditorScaleValue && opt > 0.0f) {
            // Passed on as CLAP set_scale once the editor exists, before its size is asked.
            editorScale = opt;
            if (guiCreated && gui->set_scale) {
                gui->set_scale(plugin, editorScale);
            }
            return 1;
        }
        return 0;
    case effEditGetRect:
    case effEditOpen:
    case effEditClose:
    case effEditIdle:
        return editorRequest(opcode, ptr);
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

void CClapAdapter::createGui() {
    if (guiCreated) {
        return;
    }
    guiCreated = gui->create(plugin, kClapAdapterWindowApi, false);
    // As hosts do: the scale before the size.
    if (guiCreated && editorScale > 0.0 && gui->set_scale) {
        gui->set_scale(plugin, editorScale);
    }
}

void CClapAdapter::closeGui() {
    if (guiCreated) {
        gui->destroy(plugin);
    }
    guiCreated = false;
    guiOpen = false;
}

intptr_t CClapAdapter::editorRequest(int32_t opcode, void* ptr) {
    if (!(effect.flags & effFlagsHasEditor)) {
        return 0;
    }
    switch (opcode) {
    case effEditGetRect: {
        if (!ptr) {
            return 0;
        }
        createGui();
        uint32_t width = 0;
        uint32_t height = 0;
        if (!guiCreated || !gui->get_size(plugin, &width, &height)) {
            *static_cast<ERect**>(ptr) = nullptr;
            return 0;
        }
        editorRect = ERect{0, 0, static_cast<int16_t>(height), static_cast<int16_t>(width)};
        *static_cast<ERect**>(ptr) = &editorRect;
        return 1;
    }
    case effEditOpen: {
        createGui();
        const clap_window_t window = clapWindowFor(ptr);
        guiOpen = guiCreated && gui->set_parent(plugin, &window);
        if (guiOpen) {
            gui->show(plugin);
        }
        return guiOpen ? 1 : 0;
    }
    case effEditClose:
        closeGui();
        return 0;
    default:
        runIdle();
        return 0;
    }
}

void CClapAdapter::runIdle() {
    if (timerSupport) {
        const std::vector<clap_id> due = timers;
        for (clap_id id : due) {
            timerSupport->on_timer(plugin, id);
        }
    }
    if (callbackRequested.exchange(false)) {
        plugin->on_main_thread(plugin);
    }
    if (flushRequested.exchange(false) && params && !processing) {
        flushParameter(-1, 0.0);
    }
}
