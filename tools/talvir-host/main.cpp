#include <cstdio>
#include <cstring>

#include "talvir_version.h"
#include "tools/talvir-host/commands.h"

// Subcommands, each defined in its own file (<name>_command.cpp).
int runInfoCommand(int argc, char** argv);
int runRenderCommand(int argc, char** argv);
int runEditorCommand(int argc, char** argv);
int runPresetCommand(int argc, char** argv);
// >>> Registration point: declare further subcommands here, one line each.

namespace {

const SCommand kCommands[] = {
    {"info", "PLUGIN|FILE.fxp|FILE.fxb",
     "identity, parameters, programs and tuning of a VST 2 library; kind, names and values of "
     "a program or bank file",
     runInfoCommand},
    {"render", "PLUGIN [options]", "render notes through the library into a WAV file (--help)",
     runRenderCommand},
    {"editor", "PLUGIN [--program N] [--screenshot FILE.png] [--after SECONDS]",
     "open the library's editor in a window and print the parameter changes it reports",
     runEditorCommand},
    {"preset", "export PLUGIN (--program N -o FILE.fxp | --bank -o FILE.fxb)",
     "write a program or the bank of the plug-in (any format) as a file", runPresetCommand},
    // >>> Registration point: add further subcommands here, one line each.
};

void printUsage(FILE* out) {
    std::fprintf(out, "usage: talvir-host COMMAND ARGUMENTS\n       talvir-host --version\n\n"
                      "commands:\n");
    for (const SCommand& command : kCommands) {
        std::fprintf(out, "  %s %s\n      %s\n", command.name, command.usage, command.summary);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        printUsage(stderr);
        return 2;
    }
    if (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0) {
        printUsage(stdout);
        return 0;
    }
    if (std::strcmp(argv[1], "--version") == 0) {
        std::printf("talvir-host %s\n", TALVIR_VERSION);
        return 0;
    }
    for (const SCommand& command : kCommands) {
        if (std::strcmp(argv[1], command.name) == 0) {
            return command.run(argc - 2, argv + 2);
        }
    }
    std::fprintf(stderr, "talvir-host: unknown command '%s'\n\n", argv[1]);
    printUsage(stderr);
    return 2;
}
