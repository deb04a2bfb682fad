#include <filesystem>

#include "tools/talvir-host/library_loader.h"
#include "tools/talvir-host/vst3_adapter_platform.h"
#include "tools/talvir-host/vst3_interfaces.h"

namespace {
#if defined(_WIN64)
constexpr const char* kArchitecture = "x86_64-win";
#else
constexpr const char* kArchitecture = "x86-win";
#endif

using DllProc = bool (*)();
} // namespace

const char* const kVst3ViewPlatformType = V3_VIEW_PLATFORM_TYPE_HWND;

std::string vst3LibraryIn(const std::string& path) {
    std::error_code failed;
    std::filesystem::path bundle(path);
    if (!std::filesystem::is_directory(bundle, failed)) {
        return path;
    }
    if (!bundle.has_filename()) {
        bundle = bundle.parent_path();
    }
    return (bundle / "Contents" / kArchitecture / bundle.filename()).string();
}

bool vst3EnterModule(void* library) {
    auto entry = reinterpret_cast<DllProc>(findLibrarySymbol(library, "InitDll"));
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
