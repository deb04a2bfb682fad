#include "host/entry/plugin_entry.h"

#include <new>

#include "host/process_state.h"
#include "instrument/instrument_with_editor.h"

// The entry point under its standard name; the classic name "main" is exported by the
// platform's own entry file.
extern "C" AEffect* VSTPluginMain(audioMasterCallback audioMaster);

AEffect* createPluginInstance(audioMasterCallback audioMaster) {
    if (!audioMaster || audioMaster(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0) {
        return nullptr;
    }
    // A failure of an earlier construction must not refuse every later one.
    gOutOfMemory = false;
    CInstrumentWithEditor* instrument = new (std::nothrow) CInstrumentWithEditor(audioMaster);
    if (!instrument) {
        return nullptr;
    }
    if (gOutOfMemory) {
        delete instrument;
        return nullptr;
    }
    return instrument->getAeffect();
}

extern "C" AEffect* VSTPluginMain(audioMasterCallback audioMaster) {
    return createPluginInstance(audioMaster);
}
