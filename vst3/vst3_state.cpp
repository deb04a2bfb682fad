#include <cstring>

#include "instrument/instrument.h"
#include "instrument/session_state.h"
#include "vst3/vst3_plugin.h"

// The state: the same bytes as the CLAP state (instrument/session_state.h), so that a session
// moves between formats; anything else is refused with nothing changed.
namespace {

bool writeAll(v3_bstream** stream, const unsigned char* data, int32_t size) {
    v3_bstream* calls = v3_cpp_obj(stream);
    while (size > 0) {
        int32_t written = 0;
        if (calls->write(stream, const_cast<unsigned char*>(data), size, &written) != V3_OK ||
            written <= 0 || written > size) {
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

} // namespace

v3_result CVst3Plugin::saveState(v3_bstream** stream) {
    if (!stream || !*stream || !v3_cpp_obj(stream)->write) {
        return V3_INVALID_ARG;
    }
    unsigned char bytes[kSessionStateSize];
    if (!instrument || !writeSessionState(*instrument, bytes)) {
        return V3_FALSE;
    }
    return writeAll(stream, bytes, kSessionStateSize) ? V3_OK : V3_FALSE;
}

v3_result CVst3Plugin::loadState(v3_bstream** stream) {
    if (!stream || !*stream || !v3_cpp_obj(stream)->read) {
        return V3_INVALID_ARG;
    }
    if (!instrument) {
        return V3_FALSE;
    }
    v3_bstream* calls = v3_cpp_obj(stream);
    // One byte of room beyond the largest state tells a longer (foreign) stream apart.
    unsigned char bytes[kSessionStateSize + 1];
    int32_t size = 0;
    while (size < kSessionStateSize + 1) {
        int32_t got = 0;
        if (calls->read(stream, bytes + size, kSessionStateSize + 1 - size, &got) != V3_OK) {
            break; // the end of some hosts' streams
        }
        if (got < 0 || got > kSessionStateSize + 1 - size) {
            return V3_FALSE;
        }
        if (got == 0) {
            break;
        }
        size += got;
    }
    if (!loadSessionState(*instrument, bytes, size)) {
        return V3_FALSE;
    }
    reportPending = true;
    reportChangesToHost(false);
    return V3_OK;
}
