#include <cstring>
#include <new>

#include <clap/entry.h>
#include <clap/plugin-factory.h>
#include <clap/plugin-features.h>

#include "clap/clap_plugin.h"
#include "talvir_version.h"

// The library's one export, clap_entry, its plug-in factory and the descriptor of Talvir.
namespace {

const char* kFeatures[] = {CLAP_PLUGIN_FEATURE_INSTRUMENT, CLAP_PLUGIN_FEATURE_STEREO, nullptr};

const clap_plugin_descriptor_t kDescriptor = {
    CLAP_VERSION_INIT,
    "example.talvir.talvir",
    "Talvir",
    "Orvedal Sound Works",
    "",
    "",
    "",
    TALVIR_VERSION,
    "Talvir Comb Filter: a polyphonic resonator played by MIDI and excited by the audio input",
    kFeatures,
};

uint32_t factoryCount(const clap_plugin_factory_t*) {
    return 1;
}

const clap_plugin_descriptor_t* factoryDescriptor(const clap_plugin_factory_t*, uint32_t index) {
    return index == 0 ? &kDescriptor : nullptr;
}

const clap_plugin_t* factoryCreate(const clap_plugin_factory_t*, const clap_host_t* host,
                                   const char* pluginId) {
    if (!host || !pluginId || std::strcmp(pluginId, kDescriptor.id) != 0 ||
        !clap_version_is_compatible(host->clap_version)) {
        return nullptr;
    }
    CClapPlugin* plugin = new (std::nothrow) CClapPlugin(host);
    return plugin ? plugin->record() : nullptr;
}

const clap_plugin_factory_t kFactory = {factoryCount, factoryDescriptor, factoryCreate};

bool entryInit(const char*) {
    return true;
}

void entryDeinit() {}

const void* entryFactory(const char* factoryId) {
    if (factoryId && std::strcmp(factoryId, CLAP_PLUGIN_FACTORY_ID) == 0) {
        return &kFactory;
    }
    return nullptr;
}

} // namespace

const clap_plugin_descriptor_t* talvirClapDescriptor() {
    return &kDescriptor;
}

extern "C" CLAP_EXPORT const clap_plugin_entry_t clap_entry = {CLAP_VERSION_INIT, entryInit,
                                                               entryDeinit, entryFactory};
