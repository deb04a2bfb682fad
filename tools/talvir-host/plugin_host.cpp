#include "tools/talvir-host/plugin_host.h"

#include <cstring>

#include "tools/talvir-host/clap_adapter.h"
#include "tools/talvir-host/library_loader.h"
#include "tools/talvir-host/lv2_adapter.h"
#include "tools/talvir-host/vst3_adapter.h"

#include <memory>

namespace {
// The host whose plug-in is being created: the version query comes without a record.
thread_local CPluginHost* gLoadingHost = nullptr;

using EntryProc = AEffect* (*)(audioMasterCallback);
} // namespace

CPluginHost::~CPluginHost() {
    unload();
}

bool CPluginHost::load(const std::string& path) {
    loadedPath = path;
    unload();
    lastError.clear();
    // A CLAP or VST3 plug-in or an LV2 bundle, behind a host record of its own that owns the
    // library.
    if (isClapPath(path)) {
        return loadAdapted(path, openClapPlugin);
    }
    if (isVst3Path(path)) {
        return loadAdapted(path, openVst3Plugin);
    }
    if (isLv2Location(path)) {
        return loadAdapted(path, openLv2Plugin);
    }
    std::string reason;
    library = openLibrary(path, reason);
    if (!library) {
        lastError = "cannot open " + path + ": " + reason;
        return false;
    }
    void* entry = findLibrarySymbol(library, "VSTPluginMain");
    if (!entry) {
        entry = findLibrarySymbol(library, "main");
    }
    if (!entry && findLibrarySymbol(library, "GetPluginFactory")) {
        // A VST3 library outside its bundle.
        closeLibrary(library);
        library = nullptr;
        return loadAdapted(path, openVst3Plugin);
    }
    if (!entry) {
        lastError = path + " exports neither VSTPluginMain nor main";
        unload();
        return false;
    }
    gLoadingHost = this;
    AEffect* created = reinterpret_cast<EntryProc>(entry)(&CPluginHost::callback);
    gLoadingHost = nullptr;
    if (!created || created->magic != kEffectMagic) {
        lastError = path + " made no instance";
        unload();
        return false;
    }
    effect = created;
    effect->user = this;
    return true;
}

bool CPluginHost::loadAdapted(const std::string& path, AdapterOpener open) {
    gLoadingHost = this;
    effect = open(path, &CPluginHost::callback, lastError);
    gLoadingHost = nullptr;
    if (effect) {
        effect->user = this;
    }
    return effect != nullptr;
}

void CPluginHost::unload() {
    if (effect) {
        effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
        effect = nullptr;
    }
    if (library) {
        closeLibrary(library);
        library = nullptr;
    }
}

intptr_t CPluginHost::callback(AEffect* effect, int32_t opcode, int32_t index, intptr_t value,
                               void* ptr, float opt) {
    CPluginHost* host =
        effect && effect->user ? static_cast<CPluginHost*>(effect->user) : gLoadingHost;
    if (!host) {
        return opcode == audioMasterVersion ? kHostVersion : 0;
    }
    return host->answer(SHostRequest{opcode, index, value, opt, effect != nullptr}, ptr);
}

intptr_t CPluginHost::answer(const SHostRequest& request, const void* ptr) {
    if (recording) {
        std::lock_guard<std::mutex> guard(requestsLock);
        received.push_back(request);
    }
    if (observer) {
        observer(request);
    }
    switch (request.opcode) {
    case audioMasterVersion:
        return hostVersion;
    case audioMasterWantMidi:
    case audioMasterUpdateDisplay:
    case audioMasterBeginEdit:
    case audioMasterEndEdit:
        return 1;
    case audioMasterCanDo:
        return windowSizer && ptr && std::strcmp(static_cast<const char*>(ptr), "sizeWindow") == 0
                   ? 1
                   : 0;
    case audioMasterSizeWindow:
        return windowSizer && windowSizer(request.index, static_cast<int>(request.value)) ? 1 : 0;
    default:
        return 0;
    }
}

intptr_t CPluginHost::dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr,
                               float opt) {
    if (!effect) {
        return 0;
    }
    intptr_t result = effect->dispatcher(effect, opcode, index, value, ptr, opt);
    if (opcode == effClose) {
        effect = nullptr; // the instance is gone
    }
    return result;
}

void CPluginHost::setParameter(int32_t index, float value) {
    if (effect) {
        effect->setParameter(effect, index, value);
    }
}

float CPluginHost::getParameter(int32_t index) {
    return effect ? effect->getParameter(effect, index) : 0.0f;
}

void CPluginHost::processReplacing(float** inputs, float** outputs, int32_t frames) {
    if (effect) {
        effect->processReplacing(effect, inputs, outputs, frames);
    }
}

void CPluginHost::process(float** inputs, float** outputs, int32_t frames) {
    if (effect) {
        effect->process(effect, inputs, outputs, frames);
    }
}

intptr_t CPluginHost::sendMidi(const std::vector<VstMidiEvent>& events) {
    // The block holds as many event pointers as there are events.
    const size_t pointers = events.size() > 2 ? events.size() : 2;
    std::unique_ptr<char[]> storage(
        new char[sizeof(VstEvents) + (pointers - 2) * sizeof(VstEvent*)]());
    VstEvents* block = reinterpret_cast<VstEvents*>(storage.get());
    block->numEvents = static_cast<int32_t>(events.size());
    // Written through a pointer to the first entry: the record declares only two.
    VstEvent** list = &block->events[0];
    for (size_t i = 0; i < events.size(); ++i) {
        list[i] = reinterpret_cast<VstEvent*>(const_cast<VstMidiEvent*>(&events[i]));
    }
    return dispatch(effProcessEvents, 0, 0, block);
}

std::string CPluginHost::text(int32_t opcode, int32_t index, int size, intptr_t value) {
    std::vector<char> buffer(static_cast<size_t>(size) + 1, 0);
    dispatch(opcode, index, value, buffer.data());
    return std::string(buffer.data());
}

std::vector<SHostRequest> CPluginHost::requests() const {
    std::lock_guard<std::mutex> guard(requestsLock);
    return received;
}

void CPluginHost::clearRequests() {
    std::lock_guard<std::mutex> guard(requestsLock);
    received.clear();
}

std::string fourCharText(int32_t code) {
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const int c = (static_cast<uint32_t>(code) >> shift) & 0xFF;
        text += (c >= 32 && c < 127) ? static_cast<char>(c) : '?';
    }
    return text;
}
