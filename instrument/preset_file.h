#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "instrument/program_record.h"

// Program (.fxp) and bank (.fxb) files in the layout VST 2 hosts exchange: big-endian headers
// under the identifier 'TLVR'. We write the opaque kinds (a program's record, the whole bank as
// the host's chunk gets it, so the tuning path travels too); we read those and the parameter
// kinds hosts write for plug-ins without chunks (38 values and a 28-character name per
// program), whose tuning path stays empty. Bytes only: no file is opened here.

enum class EPresetKind { kProgram, kBank };

// What a file holds, once it was read whole and found sound.
struct SPresetContents {
    EPresetKind kind = EPresetKind::kProgram;
    // A program file fills the first record; a bank file all of them.
    ProgramRecord programs[kNumPrograms];
    // The program a bank file names as selected (0 when it names none).
    int32_t currentProgram = 0;
};

// The identifier in every file: the instrument's own.
constexpr uint32_t kPresetFileId = 0x544C5652; // 'TLVR'

// File sizes of the four kinds.
constexpr std::size_t kProgramHeaderSize = 56; // up to the end of the 28-character name
constexpr std::size_t kBankHeaderSize = 156;   // up to the end of the reserved bytes
constexpr std::size_t kParamProgramFileSize = kProgramHeaderSize + 4 * kNumParams;
constexpr std::size_t kChunkProgramFileSize = kProgramHeaderSize + 4 + kProgramChunkSize;
constexpr std::size_t kParamBankFileSize = kBankHeaderSize + kNumPrograms * kParamProgramFileSize;
constexpr std::size_t kChunkBankFileSize = kBankHeaderSize + 4 + kBankChunkSize;
// No sound file of ours or of a host is larger: a larger one is refused unread.
constexpr std::size_t kMaxPresetFileSize = kChunkBankFileSize;

// Reads a whole file's bytes into contents. On a fault answers false with fault set to a
// short text (e.g. "the file is truncated") and contents left unspecified: callers read into
// a copy. Values are held to 0..1; a value that is not a number is a fault.
bool parsePresetBytes(const unsigned char* bytes, std::size_t size, SPresetContents& contents,
                      const char*& fault);

// The opaque program file of one record: kChunkProgramFileSize bytes into out.
void writeProgramBytes(const ProgramRecord& program, unsigned char* out);
// The opaque bank file of 32 records, naming current as selected: kChunkBankFileSize bytes.
void writeBankBytes(const ProgramRecord* programs, int32_t current, unsigned char* out);

// The kind a path's extension names: ".fxb" a bank, ".fxp" a program, any case; false for
// any other name.
bool presetKindOfPath(const char* path, EPresetKind& kind);

// Reads a program or bank file of at most kMaxPresetFileSize bytes (a larger one is refused
// from its size alone). On a fault answers false with message naming the file and the fault,
// e.g. "Cannot load /home/a/b.fxp: the file is truncated."
bool readPresetFile(const char* path, SPresetContents& contents, std::string& message);
// Writes size bytes into a new file beside path and renames it over path, so that nobody
// ever reads half a file; false with a message naming the file otherwise (no file left).
bool writePresetFile(const char* path, const unsigned char* bytes, std::size_t size,
                     std::string& message);
// Renames from over to, replacing a file there (the platform's own way).
bool replaceFile(const char* from, const char* to);
