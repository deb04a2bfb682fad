/*
 * Linux side of the platform layer. It picks the bundle architecture from the compiler's target
 * macros, uses the .so suffix and the X11 view type, and enters and leaves the library through
 * ModuleEntry and ModuleExit. It also provides a non-blocking readiness test for run-loop
 * descriptors.
 */
#include <poll.h>

#include "tools/talvir-host/library_loader.h"
#include "tools/talvir-host/vst3_adapter_platform.h"
#include "tools/talvir-host/vst3_interfaces.h"

#if defined(__aarch64__)
const char* const kVst3BundleArchitecture = "aarch64-linux";
#elif defined(__i386__)
const char* const kVst3BundleArchitecture = "i386-linux";
#else
// Any target other than aarch64 or i386 uses the x86_64 folder.
const char* const kVst3BundleArchitecture = "x86_64-linux";
#endif
const char* const kVst3LibrarySuffix = ".so";

namespace {
using ModuleEntryProc = bool (*)(void*);
using ModuleExitProc = bool (*)();
} // namespace

const char* const kVst3ViewPlatformType = V3_VIEW_PLATFORM_TYPE_X11;

bool vst3EnterModule(void* library) {
    auto entry = reinterpret_cast<ModuleEntryProc>(findLibrarySymbol(library, "ModuleEntry"));
    // A library without ModuleEntry counts as entered; the entry receives the library handle.
    return !entry || entry(library);
}

void vst3LeaveModule(void* library) {
    if (auto leave = reinterpret_cast<ModuleExitProc>(findLibrarySymbol(library, "ModuleExit"))) {
        leave();
    }
}

bool descriptorReady(int fd) {
    pollfd request{fd, POLLIN, 0};
    // A zero timeout makes poll return at once, so descriptors can be tested without blocking.
    return poll(&request, 1, 0) > 0 && (request.revents & POLLIN) != 0;
}
