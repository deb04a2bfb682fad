#include "instrument/session_state.h"

#include <cstring>

#include "instrument/instrument.h"

bool writeSessionState(CInstrument& instrument, unsigned char* bytes) {
    void* bank = nullptr;
    if (instrument.getChunk(&bank, false) != kBankChunkSize || !bank) {
        return false;
    }
    std::memcpy(bytes, bank, kBankChunkSize);
    const uint32_t program = static_cast<uint32_t>(instrument.getProgram());
    for (int i = 0; i < kProgramNumberSize; ++i) {
        bytes[kBankChunkSize + i] = static_cast<unsigned char>(program >> (8 * i));
    }
    return true;
}

bool loadSessionState(CInstrument& instrument, const unsigned char* bytes, int64_t size) {
    int32_t program = instrument.getProgram();
    if (size == kSessionStateSize) {
        const unsigned char* number = bytes + kBankChunkSize;
        const uint32_t read =
            static_cast<uint32_t>(number[0]) | static_cast<uint32_t>(number[1]) << 8 |
            static_cast<uint32_t>(number[2]) << 16 | static_cast<uint32_t>(number[3]) << 24;
        if (read >= static_cast<uint32_t>(kNumPrograms)) {
            return false;
        }
        program = static_cast<int32_t>(read);
    } else if (size != kBankChunkSize) {
        return false;
    }
    if (instrument.setChunk(bytes, kBankChunkSize, false) != 1) {
        return false;
    }
    // Selecting the program applies its values and reads its tuning file, as a host's
    // program change after a bank does.
    instrument.setProgram(program);
    return true;
}
