#include "toolkit/platform/platform.h"

namespace {
CPlatform* gInstalledPlatform = nullptr;
} // namespace

CPlatform& getPlatform() {
    if (gInstalledPlatform) {
        return *gInstalledPlatform;
    }
    return getNativePlatform();
}

void setPlatform(CPlatform* platform) {
    gInstalledPlatform = platform;
}

CPlatformScope::CPlatformScope(CPlatform& platform) : previous(gInstalledPlatform) {
    gInstalledPlatform = &platform;
}

CPlatformScope::~CPlatformScope() {
    gInstalledPlatform = previous;
}
