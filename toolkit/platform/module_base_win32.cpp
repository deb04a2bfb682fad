#include "toolkit/platform/module_base.h"

#include <windows.h>

const void* getModuleBase() {
    HMODULE module = nullptr;
    if (GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                               GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           reinterpret_cast<LPCSTR>(&getModuleBase), &module)) {
        return module;
    }
    return nullptr;
}
