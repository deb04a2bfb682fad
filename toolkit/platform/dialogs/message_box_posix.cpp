/*
 * Shows a message in a desktop box by running an external dialog program, falling back to standard
 * error. A hook set through setMessageBoxHook replaces everything else. Otherwise, when
 * hasDesktopDisplay reports a display, zenity is tried first and kdialog second. Each is looked up
 * on the search path and run until its box closes. If neither is found or started, the caption and
 * message are printed to standard error.
 */
#include "toolkit/platform/dialogs/message_box.h"

#include "toolkit/platform/dialogs/child_process.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {
MessageBoxHook gMessageBoxHook = nullptr;

constexpr std::size_t kProgramPathSize = 4096;

// Runs the program (arguments with the program's name first) and waits until the user closes
// its box.
bool runBox(const char* program, const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& arg : args) {
        // The strings in args outlive the call, so their buffers can serve directly as the
        // null-terminated argv array.
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    char ignored[64];
    // Only whether the program started decides success; its output goes into a small buffer that
    // is thrown away.
    return runAndCapture(program, argv.data(), ignored, sizeof ignored).started;
}
} // namespace

void setMessageBoxHook(MessageBoxHook hook) {
    gMessageBoxHook = hook;
}

void showDesktopMessageBox(const char* caption, const char* message) {
    if (gMessageBoxHook) {
        gMessageBoxHook(caption, message);
        return;
    }
    char program[kProgramPathSize];
    if (hasDesktopDisplay()) {
        // Markup is off: the message is shown as it is written.
        if (findProgramOnPath("zenity", program, sizeof program) &&
            runBox(program, {"zenity", "--info", std::string("--title=") + orEmpty(caption),
                             "--no-markup", std::string("--text=") + orEmpty(message)})) {
            return;
        }
        if (findProgramOnPath("kdialog", program, sizeof program) &&
            runBox(program,
                   {"kdialog", "--title", orEmpty(caption), "--msgbox", orEmpty(message)})) {
            return;
        }
    }
    std::fprintf(stderr, "%s\n%s\n", orEmpty(caption), orEmpty(message));
}
