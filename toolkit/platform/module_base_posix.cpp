#include "toolkit/platform/module_base.h"

#include <dlfcn.h>

const void* getModuleBase() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&getModuleBase), &info) != 0) {
        return info.dli_fbase;
    }
    return nullptr;
}
