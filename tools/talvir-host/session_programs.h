#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Copies src into dest: at most capacity - 1 characters and the terminator.
inline void copyBounded(char* dest, const char* src, size_t capacity) {
    size_t n = 0;
    for (; src && n + 1 < capacity && src[n]; ++n) {
        dest[n] = src[n];
    }
    if (capacity > 0) {
        dest[n] = 0;
    }
}

inline void copyBounded(char* dest, const std::string& src, size_t capacity) {
    copyBounded(dest, src.c_str(), capacity);
}

// The programs of a plug-in whose state is the instrument's session state (the CLAP and VST3
// plug-ins: the bank, then the current program's number), read and edited in a copy of that
// state, so that our host answers the VST 2 program and chunk requests for them.

// The record of program inside state; null when state is not a whole session state or the
// program is out of range.
uint8_t* sessionProgramRecord(std::vector<uint8_t>& state, int32_t program);
// The state's current program; 0 when state is not a whole session state.
int32_t sessionCurrentProgram(const std::vector<uint8_t>& state);

// Takes an edited state back into the plug-in; true when it did.
typedef std::function<bool(const std::vector<uint8_t>&)> SessionStateLoad;

// Answers effSetProgram, effGetProgram, effSetProgramName, effGetProgramName,
// effGetProgramNameIndexed, effGetChunk (chunk keeps the bytes it hands out) and effSetChunk on
// state, the plug-in's state just saved; 0 for any other request.
intptr_t answerSessionProgramRequest(std::vector<uint8_t>& state, const SessionStateLoad& load,
                                     std::vector<uint8_t>& chunk, int32_t opcode, int32_t index,
                                     intptr_t value, void* ptr);
