// Writes the factory presets as program files from the instrument itself: each factory
// program is selected on an instance, as a host selects it, and saved as the editor saves it,
// so the files cannot drift from the code. Usage: talvir-factory-presets OUTPUT_DIR
#include <cstdio>
#include <string>

#include "instrument/instrument.h"

namespace {
constexpr int kNumFactoryPresets = 8; // programs 0 to 7
} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: talvir-factory-presets OUTPUT_DIR\n");
        return 2;
    }
    CInstrument instrument(nullptr);
    for (int p = 0; p < kNumFactoryPresets; ++p) {
        instrument.setProgram(p);
        char name[kVstProgramNameSize + 1] = {};
        instrument.getProgramName(name);
        // Numbered, so that the menu sorted by name keeps the programs' order.
        const std::string path =
            std::string(argv[1]) + "/" + std::to_string(p + 1) + " " + name + ".fxp";
        std::string message;
        if (!instrument.savePresetFile(path.c_str(), EPresetKind::kProgram, message)) {
            std::fprintf(stderr, "talvir-factory-presets: %s\n", message.c_str());
            return 1;
        }
    }
    return 0;
}
