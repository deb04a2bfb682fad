#include <windows.h>

#include "host/process_state.h"
#include "vst3/vst3_entry.h"

// Load-time entry: records the module handle (for the window class and the pictures); and
// InitDll and ExitDll, which hosts call around their use of the factory.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD, LPVOID) {
    gModuleHandle = instance;
    return TRUE;
}

extern "C" bool InitDll() {
    return true;
}

extern "C" bool ExitDll() {
    return true;
}

extern "C" void* GetPluginFactory() {
    return vst3Factory();
}
