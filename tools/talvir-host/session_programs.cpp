#include "tools/talvir-host/session_programs.h"

#include <cstring>

#include "host/aeffect.h"
#include "instrument/program_record.h"
#include "instrument/session_state.h"

uint8_t* sessionProgramRecord(std::vector<uint8_t>& state, int32_t program) {
    if (state.size() != static_cast<size_t>(kSessionStateSize) || program < 0 ||
        program >= kNumPrograms) {
        return nullptr;
    }
    return state.data() + static_cast<size_t>(program) * kProgramChunkSize;
}

int32_t sessionCurrentProgram(const std::vector<uint8_t>& state) {
    if (state.size() != static_cast<size_t>(kSessionStateSize)) {
        return 0;
    }
    uint32_t number = 0;
    for (int i = 0; i < kProgramNumberSize; ++i) {
        number |= static_cast<uint32_t>(state[static_cast<size_t>(kBankChunkSize + i)]) << (8 * i);
    }
    return number < static_cast<uint32_t>(kNumPrograms) ? static_cast<int32_t>(number) : 0;
}

intptr_t answerSessionProgramRequest(std::vector<uint8_t>& state, const SessionStateLoad& load,
                                     std::vector<uint8_t>& chunk, int32_t opcode, int32_t index,
                                     intptr_t value, void* ptr) {
    const int32_t current = sessionCurrentProgram(state);
    uint8_t* record = sessionProgramRecord(state, current);
    char* text = static_cast<char*>(ptr);
    switch (opcode) {
    case effSetProgram:
        if (record && value >= 0 && value < kNumPrograms) {
            for (int i = 0; i < kProgramNumberSize; ++i) {
                state[static_cast<size_t>(kBankChunkSize + i)] =
                    static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
            }
            load(state);
        }
        return 0;
    case effGetProgram:
        return current;
    case effSetProgramName:
        if (record && text) {
            char* name = reinterpret_cast<char*>(record + offsetof(ProgramRecord, name));
            std::memset(name, 0, kProgramNameSize);
            copyBounded(name, std::string(text, strnlen(text, kProgramNameSize)), kProgramNameSize);
            load(state);
        }
        return 0;
    case effGetProgramName:
    case effGetProgramNameIndexed: {
        const uint8_t* named =
            opcode == effGetProgramName ? record : sessionProgramRecord(state, index);
        if (!named || !text) {
            return 0;
        }
        char name[kProgramNameSize + 1] = {};
        std::memcpy(name, named + offsetof(ProgramRecord, name), kProgramNameSize);
        copyBounded(text, name, kVstProgramNameSize);
        return 1;
    }
    case effGetChunk:
        if (!ptr) {
            return 0;
        }
        if (index != 0) {
            if (!record) {
                return 0;
            }
            chunk.assign(record, record + kProgramChunkSize);
        } else {
            chunk = state;
        }
        *static_cast<void**>(ptr) = chunk.data();
        return static_cast<intptr_t>(chunk.size());
    case effSetChunk: {
        if (!ptr || value <= 0 || value > (1 << 26)) {
            return 0;
        }
        const auto* data = static_cast<const uint8_t*>(ptr);
        if (index == 0) {
            return load(std::vector<uint8_t>(data, data + value)) ? 1 : 0;
        }
        if (!record || value != kProgramChunkSize) {
            return 0;
        }
        std::memcpy(record, data, kProgramChunkSize);
        return load(state) ? 1 : 0;
    }
    default:
        return 0;
    }
}
