/*
 * Windows side of the platform layer. It picks x86_64 or x86 by _WIN64, uses the .vst3 suffix and
 * the HWND view type, and enters and leaves the library through InitDll and ExitDll.
 */
#include "tools/talvir-host/library_loader.h"
#include "tools/talvir-host/vst3_adapter_platform.h"
#include "tools/talvir-host/vst3_interfaces.h"

#if defined(_WIN64)
const char* const kVst3BundleArchitecture = "x86_64-win";
#else
const char* const kVst3BundleArchitecture = "x86-win";
#endif
const char* const kVst3LibrarySuffix = ".vst3";

namespace {
using DllProc = bool (*)();
} // namespace

const char* const kVst3ViewPlatformType = V3_VIEW_PLATFORM_TYPE_HWND;

bool vst3EnterModule(void* library) {
    auto entry = reinterpret_cast<DllProc>(findLibrarySymbol(library, "InitDll"));
    // A library without InitDll counts as entered. Unlike the Linux entry, InitDll takes no
    // argument.
    return !entry || entry();
}

void vst3LeaveModule(void* library) {
    if (auto leave = reinterpret_cast<DllProc>(findLibrarySymbol(library, "ExitDll"))) {
        leave();
    }
}

// Windows editors take their events from their own window.
bool descriptorReady(int) {
    return false;
}
