#include <cstdio>
#include <cstring>
#include <string>

#include "tools/talvir-host/plugin_host.h"
#include "tools/talvir-host/preset_transfer.h"
#include "tools/talvir-host/render_numbers.h"

namespace {

constexpr int kExitError = 2;

int usage() {
    std::fprintf(stderr, "usage: talvir-host preset export PLUGIN --program N -o FILE.fxp\n"
                         "       talvir-host preset export PLUGIN --bank -o FILE.fxb\n");
    return kExitError;
}

int fail(const std::string& why) {
    std::fprintf(stderr, "preset: %s\n", why.c_str());
    return kExitError;
}

} // namespace

int runPresetCommand(int argc, char** argv) {
    if (argc < 2 || std::strcmp(argv[0], "export") != 0) {
        return usage();
    }
    const std::string plugin = argv[1];
    int program = -1;
    bool bank = false;
    std::string output;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--bank") {
            bank = true;
        } else if (a == "--program" && i + 1 < argc) {
            if (!parseWhole(argv[++i], 0, 31, program)) {
                return fail(std::string("bad --program \"") + argv[i] +
                            "\": a program number from 0 to 31");
            }
        } else if ((a == "-o" || a == "--output") && i + 1 < argc) {
            output = argv[++i];
        } else {
            return usage();
        }
    }
    EPresetKind kind = EPresetKind::kProgram;
    if (output.empty() || bank == (program >= 0) || !presetKindOfPath(output.c_str(), kind) ||
        (kind == EPresetKind::kBank) != bank) {
        return usage();
    }
    CPluginHost host;
    if (!host.load(plugin)) {
        return fail(host.error());
    }
    host.dispatch(effOpen);
    if (program >= 0) {
        host.dispatch(effSetProgram, 0, program);
    }
    std::string error;
    if (!exportPresetFromPlugin(host, kind, output, error)) {
        return fail(error);
    }
    std::printf("%s %s\n", bank ? "bank" : "program", output.c_str());
    return 0;
}
