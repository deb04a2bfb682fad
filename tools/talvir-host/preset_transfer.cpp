#include "tools/talvir-host/preset_transfer.h"

#include <cstdio>
#include <cstring>

#include "tools/talvir-host/lv2_adapter.h"
#include "tools/talvir-host/plugin_host.h"

namespace {
// The chunk request answers for a program (index 1) or the bank (index 0).
constexpr int32_t kChunkOfProgram = 1;
constexpr int32_t kChunkOfBank = 0;

bool setRecord(CPluginHost& host, const ProgramRecord& record, std::string& error) {
    if (host.dispatch(effSetChunk, kChunkOfProgram, kProgramChunkSize,
                      const_cast<ProgramRecord*>(&record)) != 1) {
        error = "the plug-in refused the program record";
        return false;
    }
    return true;
}
} // namespace

bool loadPresetIntoPlugin(CPluginHost& host, const std::string& path, std::string& error) {
    SPresetContents contents;
    if (!readPresetFile(path.c_str(), contents, error)) {
        return false;
    }
    // The LV2 adapter's programs are the bundle's presets: choosing one would replace the
    // record, which its state call applied already.
    const bool lv2 = isLv2Location(host.path());
    int32_t program = static_cast<int32_t>(host.dispatch(effGetProgram));
    if (contents.kind == EPresetKind::kBank) {
        program = contents.currentProgram;
        if (host.dispatch(effSetChunk, kChunkOfBank, kBankChunkSize, contents.programs) != 1) {
            if (!lv2) {
                error = "the plug-in refused the bank";
                return false;
            }
            return setRecord(host, contents.programs[program], error);
        }
    } else if (!setRecord(host, contents.programs[0], error)) {
        return false;
    }
    if (!lv2) {
        host.dispatch(effSetProgram, 0, program);
        return true;
    }
    // An LV2 host's ports are part of the state it restores: they take the record's values.
    const ProgramRecord& record =
        contents.programs[contents.kind == EPresetKind::kBank ? program : 0];
    for (int32_t i = 0; i < kNumParams; ++i) {
        host.setParameter(i, record.values[i]);
    }
    return true;
}

bool exportPresetFromPlugin(CPluginHost& host, EPresetKind kind, const std::string& path,
                            std::string& error) {
    const bool bank = kind == EPresetKind::kBank;
    void* data = nullptr;
    const intptr_t size =
        host.dispatch(effGetChunk, bank ? kChunkOfBank : kChunkOfProgram, 0, &data);
    // A CLAP state carries the program number after the bank.
    const intptr_t wanted = bank ? kBankChunkSize : kProgramChunkSize;
    if (data == nullptr || size < wanted || (!bank && size != wanted)) {
        error = bank ? "the plug-in hands out no bank (an LV2 instance keeps one program)"
                     : "the plug-in hands out no program record";
        return false;
    }
    unsigned char bytes[kMaxPresetFileSize];
    if (bank) {
        ProgramRecord programs[kNumPrograms];
        std::memcpy(programs, data, kBankChunkSize);
        writeBankBytes(programs, static_cast<int32_t>(host.dispatch(effGetProgram)), bytes);
    } else {
        ProgramRecord record;
        std::memcpy(&record, data, kProgramChunkSize);
        writeProgramBytes(record, bytes);
    }
    return writePresetFile(path.c_str(), bytes, bank ? kChunkBankFileSize : kChunkProgramFileSize,
                           error);
}

bool printPresetFile(const std::string& path, std::string& error) {
    SPresetContents contents;
    if (!readPresetFile(path.c_str(), contents, error)) {
        return false;
    }
    const bool bank = contents.kind == EPresetKind::kBank;
    std::printf("kind:     %s\n", bank ? "bank (.fxb)" : "program (.fxp)");
    if (bank) {
        std::printf("selected: %d\n", contents.currentProgram);
    }
    const int count = bank ? kNumPrograms : 1;
    for (int p = 0; p < count; ++p) {
        const ProgramRecord& program = contents.programs[p];
        std::printf("\nprogram %d: %s\n", p, program.name);
        if (program.tuningPath[0]) {
            std::printf("  tuning: %s\n", program.tuningPath);
        }
        for (int i = 0; i < kNumParams; ++i) {
            std::printf("  %2d  %.6g\n", i, static_cast<double>(program.values[i]));
        }
    }
    return true;
}
