#include <dlfcn.h>

#include "host/process_state.h"
#include "vst3/vst3_entry.h"

// The library's load and unload entries: ModuleEntry and ModuleExit, which hosts call around
// their use of the factory; and the library's own base address, for the toolkit.
namespace {

__attribute__((constructor)) void recordVst3ModuleHandle() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&recordVst3ModuleHandle), &info) != 0) {
        gModuleHandle = info.dli_fbase;
    }
}

} // namespace

extern "C" __attribute__((visibility("default"))) bool ModuleEntry(void*) {
    return true;
}

extern "C" __attribute__((visibility("default"))) bool ModuleExit() {
    return true;
}

extern "C" __attribute__((visibility("default"))) void* GetPluginFactory() {
    return vst3Factory();
}
