#include "editor/instrument_editor.h"
#include "instrument/instrument.h"

#include <new>

// The instrument's editor; it attaches itself to the instrument.
CHostEditor* createInstrumentEditor(CInstrument* instrument) {
    return new (std::nothrow) CInstrumentEditor(instrument);
}
