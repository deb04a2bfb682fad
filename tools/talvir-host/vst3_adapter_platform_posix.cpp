#include <filesystem>
#include <poll.h>

#include "tools/talvir-host/library_loader.h"
#include "tools/talvir-host/vst3_adapter_platform.h"
#include "tools/talvir-host/vst3_interfaces.h"

namespace {
#if defined(__aarch64__)
constexpr const char* kArchitecture = "aarch64-linux";
#elif defined(__i386__)
constexpr const char* kArchitecture = "i386-linux";
#else
constexpr const char* kArchitecture = "x86_64-linux";
#endif

using ModuleEntryProc = bool (*)(void*);
using ModuleExitProc = bool (*)();
} // namespace

const char* const kVst3ViewPlatformType = V3_VIEW_PLATFORM_TYPE_X11;

std::string vst3LibraryIn(const std::string& path) {
    std::error_code failed;
    std::filesystem::path bundle(path);
    if (!std::filesystem::is_directory(bundle, failed)) {
        return path;
    }
    if (!bundle.has_filename()) {
        bundle = bundle.parent_path();
    }
    const std::string name = bundle.stem().string() + ".so";
    return (bundle / "Contents" / kArchitecture / name).string();
}

bool vst3EnterModule(void* library) {
    auto entry = reinterpret_cast<ModuleEntryProc>(findLibrarySymbol(library, "ModuleEntry"));
    return !entry || entry(library);
}

void vst3LeaveModule(void* library) {
    if (auto leave = reinterpret_cast<ModuleExitProc>(findLibrarySymbol(library, "ModuleExit"))) {
        leave();
    }
}

bool descriptorReady(int fd) {
    pollfd request{fd, POLLIN, 0};
    return poll(&request, 1, 0) > 0 && (request.revents & POLLIN) != 0;
}
