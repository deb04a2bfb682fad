#pragma once
#include <string>

// The platform's loader of dynamic libraries (dlopen on Linux, LoadLibrary on Windows).

// Opens the library with every symbol resolved now; null with a reason in error.
void* openLibrary(const std::string& path, std::string& error);
// An exported symbol, or null.
void* findLibrarySymbol(void* library, const char* name);
void closeLibrary(void* library);
