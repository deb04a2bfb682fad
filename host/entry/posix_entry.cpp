#include <dlfcn.h>

#include "host/entry/plugin_entry.h"
#include "host/process_state.h"

// The classic entry point: a C function called "main" (a different name in C++, so that it
// is not the program's main).
extern "C" AEffect* talvirMain(audioMasterCallback audioMaster) asm("main");

namespace {

// Load-time entry: records the library's own base address for the toolkit.
__attribute__((constructor)) void recordModuleHandle() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&recordModuleHandle), &info) != 0) {
        gModuleHandle = info.dli_fbase;
    }
}

} // namespace

extern "C" __attribute__((visibility("default"))) AEffect*
talvirMain(audioMasterCallback audioMaster) {
    return createPluginInstance(audioMaster);
}
