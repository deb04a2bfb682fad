#include <cstring>

#include "instrument/instrument.h"
#include "vst3/vst3_plugin.h"

// The state: the same bytes as the CLAP state, so that a session moves between formats. The
// bank exactly as the VST 2 chunk carries it (32 program records), then the number of the
// current program as four bytes, least significant first. A bank alone (a VST 2 chunk) loads
// too and keeps the current program; anything else is refused with nothing changed.
namespace {

constexpr int kProgramNumberSize = 4;
constexpr int kStateSize = kBankChunkSize + kProgramNumberSize;

uint32_t readNumber(const unsigned char* bytes) {
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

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
    void* bank = nullptr;
    if (!instrument || instrument->getChunk(&bank, false) != kBankChunkSize || !bank) {
        return V3_FALSE;
    }
    const uint32_t program = static_cast<uint32_t>(instrument->getProgram());
    const unsigned char number[kProgramNumberSize] = {
        static_cast<unsigned char>(program), static_cast<unsigned char>(program >> 8),
        static_cast<unsigned char>(program >> 16), static_cast<unsigned char>(program >> 24)};
    return writeAll(stream, static_cast<const unsigned char*>(bank), kBankChunkSize) &&
                   writeAll(stream, number, kProgramNumberSize)
               ? V3_OK
               : V3_FALSE;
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
    unsigned char bytes[kStateSize + 1];
    int32_t size = 0;
    while (size < kStateSize + 1) {
        int32_t got = 0;
        if (calls->read(stream, bytes + size, kStateSize + 1 - size, &got) != V3_OK) {
            break; // the end of some hosts' streams
        }
        if (got < 0 || got > kStateSize + 1 - size) {
            return V3_FALSE;
        }
        if (got == 0) {
            break;
        }
        size += got;
    }
    int32_t program = instrument->getProgram();
    if (size == kStateSize) {
        const uint32_t number = readNumber(bytes + kBankChunkSize);
        if (number >= static_cast<uint32_t>(kNumPrograms)) {
            return V3_FALSE;
        }
        program = static_cast<int32_t>(number);
    } else if (size != kBankChunkSize) {
        return V3_FALSE;
    }
    if (instrument->setChunk(bytes, kBankChunkSize, false) != 1) {
        return V3_FALSE;
    }
    // Selecting the program applies its values and reads its tuning file, as a host's
    // program change after a bank does.
    instrument->setProgram(program);
    reportPending = true;
    reportChangesToHost(false);
    return V3_OK;
}
