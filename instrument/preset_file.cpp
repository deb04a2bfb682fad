#include "instrument/preset_file.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "host/aeffect.h"

namespace {
// The header's magic numbers: every file starts with 'CcnK'; then the kind.
constexpr uint32_t kChunkMagic = fourCharCode('C', 'c', 'n', 'K');
constexpr uint32_t kParamProgramMagic = fourCharCode('F', 'x', 'C', 'k');
constexpr uint32_t kChunkProgramMagic = fourCharCode('F', 'P', 'C', 'h');
constexpr uint32_t kParamBankMagic = fourCharCode('F', 'x', 'B', 'k');
constexpr uint32_t kChunkBankMagic = fourCharCode('F', 'B', 'C', 'h');
constexpr std::size_t kHeaderNameSize = 28;
// Field offsets shared by both headers.
constexpr std::size_t kByteSizeAt = 4;
constexpr std::size_t kKindAt = 8;
constexpr std::size_t kVersionAt = 12;
constexpr std::size_t kIdAt = 16;
constexpr std::size_t kPluginVersionAt = 20;
constexpr std::size_t kCountAt = 24;
constexpr std::size_t kNameAt = 28;
// A version 2 bank names its selected program first among the reserved bytes.
constexpr std::size_t kCurrentProgramAt = 28;
constexpr uint32_t kFormatVersion = 1;
constexpr uint32_t kBankFormatVersion = 2;
constexpr uint32_t kPluginVersion = 1;

uint32_t readBig(const unsigned char* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

void writeBig(unsigned char* p, uint32_t v) {
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}

float readBigFloat(const unsigned char* p) {
    const uint32_t bits = readBig(p);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The common header: magic, the size after these 8 bytes, kind, format version, our
// identifier, our version and the count.
void writeHeader(unsigned char* out, std::size_t fileSize, uint32_t kind, uint32_t version,
                 uint32_t count) {
    writeBig(out, kChunkMagic);
    writeBig(out + kByteSizeAt, static_cast<uint32_t>(fileSize - 8));
    writeBig(out + kKindAt, kind);
    writeBig(out + kVersionAt, version);
    writeBig(out + kIdAt, kPresetFileId);
    writeBig(out + kPluginVersionAt, kPluginVersion);
    writeBig(out + kCountAt, count);
}

// Holds a record's values to 0..1 and ends its texts; false for a value that is not a number.
bool acceptRecord(ProgramRecord& program) {
    for (float& value : program.values) {
        if (std::isnan(value)) {
            return false;
        }
        value = heldParameterValue(value);
    }
    terminateTexts(program);
    return true;
}

// A program of the parameter kind at p (kParamProgramFileSize bytes, its header checked by
// the caller): the name from the header, the values big-endian, no tuning path.
bool readParamProgram(const unsigned char* p, ProgramRecord& program) {
    std::memset(&program, 0, sizeof program);
    std::memcpy(program.name, p + kNameAt, kProgramNameSize - 1);
    for (int i = 0; i < kNumParams; ++i) {
        program.values[i] = readBigFloat(p + kProgramHeaderSize + 4 * i);
    }
    return acceptRecord(program);
}

// Checks what every file starts with; the size is the whole file's.
const char* checkHeader(const unsigned char* bytes, std::size_t size) {
    if (size < 4 || readBig(bytes) != kChunkMagic) {
        return "it is not a program or bank file";
    }
    if (size < kCountAt + 4) {
        return "the file is truncated";
    }
    if (readBig(bytes + kIdAt) != kPresetFileId) {
        return "it belongs to another plug-in (not 'TLVR')";
    }
    if (readBig(bytes + kByteSizeAt) != size - 8) {
        return "its header gives the wrong size";
    }
    return nullptr;
}

// The body after the header must be exactly the kind's size.
const char* checkBodySize(std::size_t size, std::size_t expected) {
    if (size < expected) {
        return "the file is truncated";
    }
    return size > expected ? "the file is longer than its kind allows" : nullptr;
}

const char* readProgramFile(const unsigned char* bytes, std::size_t size, uint32_t kind,
                            SPresetContents& contents) {
    if (readBig(bytes + kCountAt) != static_cast<uint32_t>(kNumParams)) {
        return "it holds the wrong number of values";
    }
    ProgramRecord& program = contents.programs[0];
    if (kind == kParamProgramMagic) {
        if (const char* fault = checkBodySize(size, kParamProgramFileSize)) {
            return fault;
        }
        return readParamProgram(bytes, program) ? nullptr : "a value is not a number";
    }
    if (size < kProgramHeaderSize + 4) {
        return "the file is truncated";
    }
    if (readBig(bytes + kProgramHeaderSize) != static_cast<uint32_t>(kProgramChunkSize)) {
        return "its program record has the wrong size";
    }
    if (const char* fault = checkBodySize(size, kChunkProgramFileSize)) {
        return fault;
    }
    std::memcpy(&program, bytes + kProgramHeaderSize + 4, kProgramChunkSize);
    return acceptRecord(program) ? nullptr : "a value is not a number";
}

const char* readBankFile(const unsigned char* bytes, std::size_t size, uint32_t kind,
                         SPresetContents& contents) {
    if (readBig(bytes + kCountAt) != static_cast<uint32_t>(kNumPrograms)) {
        return "it holds the wrong number of programs";
    }
    if (size < kBankHeaderSize) {
        return "the file is truncated";
    }
    const uint32_t current = readBig(bytes + kCurrentProgramAt);
    contents.currentProgram =
        readBig(bytes + kVersionAt) >= kBankFormatVersion && current < uint32_t(kNumPrograms)
            ? static_cast<int32_t>(current)
            : 0;
    if (kind == kChunkBankMagic) {
        if (size >= kBankHeaderSize + 4 &&
            readBig(bytes + kBankHeaderSize) != static_cast<uint32_t>(kBankChunkSize)) {
            return "its bank has the wrong size";
        }
        if (const char* fault = checkBodySize(size, kChunkBankFileSize)) {
            return fault;
        }
        std::memcpy(contents.programs, bytes + kBankHeaderSize + 4, kBankChunkSize);
        for (ProgramRecord& program : contents.programs) {
            if (!acceptRecord(program)) {
                return "a value is not a number";
            }
        }
        return nullptr;
    }
    if (const char* fault = checkBodySize(size, kParamBankFileSize)) {
        return fault;
    }
    // 32 whole program files follow, each of the parameter kind.
    for (int p = 0; p < kNumPrograms; ++p) {
        const unsigned char* program = bytes + kBankHeaderSize + p * kParamProgramFileSize;
        if (readBig(program) != kChunkMagic || readBig(program + kKindAt) != kParamProgramMagic ||
            readBig(program + kByteSizeAt) != kParamProgramFileSize - 8) {
            return "a program inside the bank is damaged";
        }
        if (readBig(program + kCountAt) != static_cast<uint32_t>(kNumParams)) {
            return "a program inside the bank holds the wrong number of values";
        }
        if (!readParamProgram(program, contents.programs[p])) {
            return "a value is not a number";
        }
    }
    return nullptr;
}
} // namespace

bool parsePresetBytes(const unsigned char* bytes, std::size_t size, SPresetContents& contents,
                      const char*& fault) {
    fault = bytes ? checkHeader(bytes, size) : "the file is empty";
    if (fault) {
        return false;
    }
    const uint32_t kind = readBig(bytes + kKindAt);
    if (kind == kParamProgramMagic || kind == kChunkProgramMagic) {
        contents.kind = EPresetKind::kProgram;
        contents.currentProgram = 0;
        fault = readProgramFile(bytes, size, kind, contents);
    } else if (kind == kParamBankMagic || kind == kChunkBankMagic) {
        contents.kind = EPresetKind::kBank;
        fault = readBankFile(bytes, size, kind, contents);
    } else {
        fault = "it is not a program or bank file";
    }
    return fault == nullptr;
}

void writeProgramBytes(const ProgramRecord& program, unsigned char* out) {
    std::memset(out, 0, kChunkProgramFileSize);
    writeHeader(out, kChunkProgramFileSize, kChunkProgramMagic, kFormatVersion, kNumParams);
    std::memcpy(out + kNameAt, program.name,
                std::min<std::size_t>(kHeaderNameSize, kProgramNameSize));
    out[kNameAt + kHeaderNameSize - 1] = 0;
    writeBig(out + kProgramHeaderSize, kProgramChunkSize);
    std::memcpy(out + kProgramHeaderSize + 4, &program, kProgramChunkSize);
}

void writeBankBytes(const ProgramRecord* programs, int32_t current, unsigned char* out) {
    std::memset(out, 0, kChunkBankFileSize);
    writeHeader(out, kChunkBankFileSize, kChunkBankMagic, kBankFormatVersion, kNumPrograms);
    writeBig(out + kCurrentProgramAt, static_cast<uint32_t>(current));
    writeBig(out + kBankHeaderSize, kBankChunkSize);
    std::memcpy(out + kBankHeaderSize + 4, programs, kBankChunkSize);
}

bool presetKindOfPath(const char* path, EPresetKind& kind) {
    const std::size_t length = path ? std::strlen(path) : 0;
    if (length < 4 || path[length - 4] != '.') {
        return false;
    }
    char extension[4] = {};
    for (int i = 0; i < 3; ++i) {
        const char c = path[length - 3 + i];
        extension[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    if (std::strcmp(extension, "fxp") == 0) {
        kind = EPresetKind::kProgram;
        return true;
    }
    if (std::strcmp(extension, "fxb") == 0) {
        kind = EPresetKind::kBank;
        return true;
    }
    return false;
}
