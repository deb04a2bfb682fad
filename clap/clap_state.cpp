#include <cstring>

#include "clap/clap_extensions.h"
#include "clap/clap_plugin.h"
#include "instrument/instrument.h"
#include "instrument/session_state.h"

// The state: the session state the VST3 boundary keeps too (instrument/session_state.h).
namespace {

bool writeAll(const clap_ostream_t* stream, const unsigned char* data, int64_t size) {
    while (size > 0) {
        const int64_t written = stream->write(stream, data, static_cast<uint64_t>(size));
        if (written <= 0 || written > size) {
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

bool stateSave(const clap_plugin_t* plugin, const clap_ostream_t* stream) {
    CClapPlugin* self = CClapPlugin::of(plugin);
    return self && stream && stream->write && self->saveState(stream);
}

bool stateLoad(const clap_plugin_t* plugin, const clap_istream_t* stream) {
    CClapPlugin* self = CClapPlugin::of(plugin);
    return self && stream && stream->read && self->loadState(stream);
}

const clap_plugin_state_t kState = {stateSave, stateLoad};

} // namespace

const void* clapStateExtension(const char* id) {
    return std::strcmp(id, CLAP_EXT_STATE) == 0 ? &kState : nullptr;
}

bool CClapPlugin::saveState(const clap_ostream_t* stream) {
    unsigned char bytes[kSessionStateSize];
    if (!instrument || !writeSessionState(*instrument, bytes)) {
        return false;
    }
    return writeAll(stream, bytes, kSessionStateSize);
}

bool CClapPlugin::loadState(const clap_istream_t* stream) {
    if (!instrument) {
        return false;
    }
    // One byte of room beyond the largest state tells a longer (foreign) stream apart.
    static_assert(kSessionStateSize + 1 < 16384, "state fits its buffer");
    unsigned char bytes[kSessionStateSize + 1];
    int64_t size = 0;
    while (size < kSessionStateSize + 1) {
        const int64_t got =
            stream->read(stream, bytes + size, static_cast<uint64_t>(kSessionStateSize + 1 - size));
        if (got < 0 || got > kSessionStateSize + 1 - size) {
            return false;
        }
        if (got == 0) {
            break;
        }
        size += got;
    }
    if (!loadSessionState(*instrument, bytes, size)) {
        return false;
    }
    reportPending = true;
    return true;
}
