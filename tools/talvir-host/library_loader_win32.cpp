#include "tools/talvir-host/library_loader.h"

#include <windows.h>

void* openLibrary(const std::string& path, std::string& error) {
    // No message box from the system when the file is missing or damaged.
    const UINT previousMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    HMODULE library = LoadLibraryA(path.c_str());
    const DWORD code = GetLastError();
    SetErrorMode(previousMode);
    if (!library) {
        char text[256] = {};
        if (FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           code, 0, text, sizeof text, nullptr) == 0) {
            error = "system error " + std::to_string(code);
        } else {
            error = text;
            while (!error.empty() && (error.back() == '\n' || error.back() == '\r')) {
                error.pop_back();
            }
        }
    }
    return library;
}

void* findLibrarySymbol(void* library, const char* name) {
    if (!library) {
        return nullptr;
    }
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void closeLibrary(void* library) {
    if (library) {
        FreeLibrary(static_cast<HMODULE>(library));
    }
}
