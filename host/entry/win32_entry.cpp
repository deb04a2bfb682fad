#include <windows.h>

#include "host/entry/plugin_entry.h"
#include "host/process_state.h"

// The classic entry point; the module-definition file exports it under the name "main".
extern "C" AEffect* talvirMain(audioMasterCallback audioMaster);

// Load-time entry: records the module handle (for the window class and the pictures) and
// accepts every reason it is called with.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD, LPVOID) {
    gModuleHandle = instance;
    return TRUE;
}

extern "C" AEffect* talvirMain(audioMasterCallback audioMaster) {
    return createPluginInstance(audioMaster);
}
