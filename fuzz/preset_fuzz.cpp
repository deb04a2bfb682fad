// Feeds arbitrary bytes to the program and bank file reader, straight and through a real file,
// and checks what it accepts: every value held to 0..1 and every text ended inside its field,
// the same answer both ways, and an accepted file written back in our own kind reads again
// as the same records.
#include "instrument/preset_file.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {
std::string gPath;

void removeInput() {
    unlink(gPath.c_str());
}

void check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

void writeInput(const uint8_t* data, size_t size) {
    if (gPath.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/preset-fuzz-XXXXXX";
        const int fd = mkstemp(pattern.data());
        check(fd >= 0, "a temporary file");
        close(fd);
        gPath = pattern;
        std::atexit(removeInput);
    }
    std::FILE* file = std::fopen(gPath.c_str(), "wb");
    check(file && std::fwrite(data, 1, size, file) == size && std::fclose(file) == 0,
          "the input written");
}

void checkRecords(const SPresetContents& contents) {
    const int count = contents.kind == EPresetKind::kBank ? kNumPrograms : 1;
    check(contents.currentProgram >= 0 && contents.currentProgram < kNumPrograms,
          "selected program in range");
    for (int p = 0; p < count; ++p) {
        const ProgramRecord& program = contents.programs[p];
        for (float value : program.values) {
            check(value >= 0.0f && value <= 1.0f, "values held to 0..1");
        }
        check(std::memchr(program.name, 0, kProgramNameSize) != nullptr, "name ended");
        check(std::memchr(program.tuningPath, 0, kTuningPathSize) != nullptr, "path ended");
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static SPresetContents contents;
    const char* fault = nullptr;
    const bool accepted = parsePresetBytes(data, size, contents, fault);
    check(accepted == (fault == nullptr), "a fault exactly when refused");
    writeInput(data, size);
    static SPresetContents fromFile;
    std::string message;
    check(readPresetFile(gPath.c_str(), fromFile, message) == accepted, "file and bytes agree");
    check(accepted == message.empty(), "a message exactly when refused");
    if (!accepted) {
        check(message.find(gPath) != std::string::npos, "the message names the file");
        return 0;
    }
    checkRecords(contents);
    static unsigned char written[kMaxPresetFileSize];
    const bool bank = contents.kind == EPresetKind::kBank;
    if (bank) {
        writeBankBytes(contents.programs, contents.currentProgram, written);
    } else {
        writeProgramBytes(contents.programs[0], written);
    }
    static SPresetContents again;
    check(
        parsePresetBytes(written, bank ? kChunkBankFileSize : kChunkProgramFileSize, again, fault),
        "our own file reads");
    check(std::memcmp(again.programs, contents.programs,
                      bank ? kBankChunkSize : kProgramChunkSize) == 0,
          "the same records read back");
    return 0;
}
