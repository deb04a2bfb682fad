#pragma once
#include <cstdint>
#include <cstring>

#include "host/aeffect.h"

// The host record through which talvir-host drives a plug-in of another format (CLAP, LV2,
// VST3) as it drives a VST 2 library: the record's entries find the adapter behind it and
// forward each request, and effClose deletes the adapter. TAdapter answers dispatch, process
// (adding to the outputs or replacing them), setParameter and getParameter.
template <class TAdapter> class CAdapterRecord {
public:
    // Clears record and fills in the magic, the entries and the adapter.
    static void fill(AEffect& record, TAdapter* adapter) {
        std::memset(&record, 0, sizeof record);
        record.magic = kEffectMagic;
        record.dispatcher = dispatchEntry;
        record.process = processEntry;
        record.processReplacing = processReplacingEntry;
        record.setParameter = setParameterEntry;
        record.getParameter = getParameterEntry;
        record.object = adapter;
        record.ioRatio = 1.0f;
        record.version = 1;
    }

    // The adapter behind a record that fill made; null for any other record.
    static TAdapter* adapterOf(AEffect* record) {
        if (!record || record->dispatcher != dispatchEntry) {
            return nullptr;
        }
        return static_cast<TAdapter*>(record->object);
    }

private:
    static intptr_t dispatchEntry(AEffect* record, int32_t opcode, int32_t index, intptr_t value,
                                  void* ptr, float opt) {
        TAdapter* adapter = adapterOf(record);
        if (!adapter) {
            return 0;
        }
        if (opcode == effClose) {
            delete adapter;
            return 1;
        }
        return adapter->dispatch(opcode, index, value, ptr, opt);
    }

    static void processEntry(AEffect* record, float** inputs, float** outputs, int32_t frames) {
        if (TAdapter* adapter = adapterOf(record)) {
            adapter->process(inputs, outputs, frames, true);
        }
    }

    static void processReplacingEntry(AEffect* record, float** inputs, float** outputs,
                                      int32_t frames) {
        if (TAdapter* adapter = adapterOf(record)) {
            adapter->process(inputs, outputs, frames, false);
        }
    }

    static void setParameterEntry(AEffect* record, int32_t index, float value) {
        if (TAdapter* adapter = adapterOf(record)) {
            adapter->setParameter(index, value);
        }
    }

    static float getParameterEntry(AEffect* record, int32_t index) {
        TAdapter* adapter = adapterOf(record);
        return adapter ? adapter->getParameter(index) : 0.0f;
    }
};
