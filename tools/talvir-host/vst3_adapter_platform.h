#pragma once
#include <string>

// What differs between desktops for a VST3 plug-in: where the library sits inside a bundle,
// how the library is entered and left, the view's platform type and the host's run loop.

// The library inside a bundle folder NAME.vst3 is Contents/ARCHITECTURE/NAME plus the suffix
// (vst3_adapter.cpp: vst3LibraryIn), for this platform's architecture and suffix.
extern const char* const kVst3BundleArchitecture;
extern const char* const kVst3LibrarySuffix;
// Calls the library's module entry (ModuleEntry on Linux, InitDll on Windows); false when the
// library refuses. vst3LeaveModule calls its exit.
bool vst3EnterModule(void* library);
void vst3LeaveModule(void* library);
// The platform type for IPlugView::attached.
extern const char* const kVst3ViewPlatformType;
