#include "tools/talvir-host/library_loader.h"

#include <dlfcn.h>

void* openLibrary(const std::string& path, std::string& error) {
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* reason = dlerror();
        error = reason ? reason : "unknown error";
    }
    return library;
}

void* findLibrarySymbol(void* library, const char* name) {
    return library ? dlsym(library, name) : nullptr;
}

void closeLibrary(void* library) {
    if (library) {
        dlclose(library);
    }
}
