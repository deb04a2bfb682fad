#include "instrument/instrument.h"

static_assert(kPresetFileId == static_cast<uint32_t>(kInstrumentUniqueId),
              "files carry our identifier");

bool CInstrument::loadPresetFile(const char* path, std::string& message) {
    // Read into a copy first: a refused file changes nothing.
    SPresetContents contents;
    if (!readPresetFile(path, contents, message)) {
        return false;
    }
    if (!loadPresetContents(contents)) {
        message = std::string("Cannot load ") + path + ": the instrument has no programs.";
        return false;
    }
    return true;
}

bool CInstrument::loadPresetContents(const SPresetContents& contents) {
    const bool bank = contents.kind == EPresetKind::kBank;
    if (setChunk(contents.programs, bank ? kBankChunkSize : kProgramChunkSize, !bank) != 1) {
        return false;
    }
    // Selecting the program applies its values and reads its tuning file, as a host's program
    // change after a chunk does.
    setProgram(bank ? contents.currentProgram : getProgram());
    reportLoadedValues();
    return true;
}

void CInstrument::reportLoadedValues() {
    for (int32_t index = 0; index < kNumParams; ++index) {
        beginEdit(index);
        callHost(audioMasterAutomate, index, 0, nullptr, getParameter(index));
        endEdit(index);
    }
    updateDisplay();
}

bool CInstrument::savePresetFile(const char* path, EPresetKind kind, std::string& message) {
    ProgramRecord* program = currentProgram();
    if (!program) {
        message =
            std::string("Cannot save ") + (path ? path : "") + ": the instrument has no programs.";
        return false;
    }
    unsigned char bytes[kMaxPresetFileSize];
    if (kind == EPresetKind::kProgram) {
        writeProgramBytes(*program, bytes);
        return writePresetFile(path, bytes, kChunkProgramFileSize, message);
    }
    writeBankBytes(programs, getProgram(), bytes);
    return writePresetFile(path, bytes, kChunkBankFileSize, message);
}
