#include "toolkit/platform/dialogs/native_file_dialog.h"

#include "toolkit/platform/dialogs/child_process.h"
#include "toolkit/platform/dialogs/chosen_path.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {
// A path as a dialog program's argument: one that starts with "-" would be read as an option,
// so a relative one gets "./" before it (the same file).
std::string pathArgument(const char* path) {
    return path[0] == '-' ? std::string("./") + path : std::string(path);
}

// Room for what a dialog prints: any longer answer is refused anyway.
constexpr std::size_t kOutputCapacity = 4096;
constexpr std::size_t kProgramPathSize = 4096;

// The request's filters in order; a filter without patterns is left out.
std::vector<SOpenFileFilter> filtersOf(const SOpenFileRequest& request) {
    std::vector<SOpenFileFilter> filters;
    if (request.pattern != nullptr && *request.pattern != '\0') {
        filters.push_back({orEmpty(request.filterName), request.pattern});
    }
    for (int i = 0; request.moreFilters != nullptr && i < request.moreFilterCount; ++i) {
        const SOpenFileFilter& more = request.moreFilters[i];
        if (more.patterns != nullptr && *more.patterns != '\0') {
            filters.push_back({orEmpty(more.name), more.patterns});
        }
    }
    return filters;
}

// Both programs separate the patterns of one filter by spaces: "*.tun;*.scl" -> "*.tun *.scl".
std::string spacedPatterns(const char* patterns) {
    std::string spaced(patterns);
    for (char& c : spaced) {
        if (c == ';') {
            c = ' ';
        }
    }
    return spaced;
}

// The arguments of the desktop's own open dialog, program name first.
std::vector<std::string> zenityArguments(const SOpenFileRequest& request) {
    std::vector<std::string> args = {"zenity", "--file-selection",
                                     std::string("--title=") + orEmpty(request.title)};
    if (request.startPath != nullptr && *request.startPath != '\0') {
        args.push_back(std::string("--filename=") + pathArgument(request.startPath));
    }
    for (const SOpenFileFilter& filter : filtersOf(request)) {
        args.push_back(std::string("--file-filter=") + filter.name + " | " +
                       spacedPatterns(filter.patterns));
    }
    return args;
}

std::vector<std::string> kdialogArguments(const SOpenFileRequest& request) {
    const std::string start = request.startPath != nullptr && *request.startPath != '\0'
                                  ? pathArgument(request.startPath)
                                  : std::string(".");
    std::vector<std::string> args = {"kdialog", "--getopenfilename", start};
    std::string filters;
    for (const SOpenFileFilter& filter : filtersOf(request)) {
        filters +=
            (filters.empty() ? "" : "\n") + spacedPatterns(filter.patterns) + "|" + filter.name;
    }
    if (!filters.empty()) {
        args.push_back(filters);
    }
    args.push_back("--title");
    args.push_back(orEmpty(request.title));
    return args;
}

// The save dialogs: each program asks before a file is replaced.
std::vector<std::string> zenitySaveArguments(const SSaveFileRequest& request) {
    std::vector<std::string> args = {"zenity", "--file-selection", "--save", "--confirm-overwrite",
                                     std::string("--title=") + orEmpty(request.title)};
    if (request.startPath != nullptr && *request.startPath != '\0') {
        // A trailing slash opens the folder with no name typed in.
        args.push_back(std::string("--filename=") + pathArgument(request.startPath) + "/");
    }
    if (request.pattern != nullptr && *request.pattern != '\0') {
        args.push_back(std::string("--file-filter=") + orEmpty(request.filterName) + " | " +
                       spacedPatterns(request.pattern));
    }
    return args;
}

std::vector<std::string> kdialogSaveArguments(const SSaveFileRequest& request) {
    const std::string start = request.startPath != nullptr && *request.startPath != '\0'
                                  ? pathArgument(request.startPath) + "/"
                                  : std::string(".");
    std::vector<std::string> args = {"kdialog", "--getsavefilename", start};
    if (request.pattern != nullptr && *request.pattern != '\0') {
        args.push_back(spacedPatterns(request.pattern) + "|" + orEmpty(request.filterName));
    }
    args.push_back("--title");
    args.push_back(orEmpty(request.title));
    return args;
}

using PathCheck = bool (*)(const char* text, std::size_t length, int capacity, char* chosen);

EOpenFileAnswer runDialog(const char* program, const std::vector<std::string>& args, int capacity,
                          char* chosen, PathCheck accept) {
    std::vector<char*> argv;
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    std::vector<char> output(kOutputCapacity);
    const SChildResult result = runAndCapture(program, argv.data(), output.data(), output.size());
    if (!result.started) {
        return kOpenFileUnavailable;
    }
    // Both programs answer 0 on confirmation and 1 on cancel; anything else is a failure (no
    // display to open on, a crash). When the host reaped the child first, the printed path
    // alone decides (nothing is printed on cancel).
    if (result.exitKnown && result.exitCode != 0) {
        return result.exitCode == 1 ? kOpenFileCancelled : kOpenFileUnavailable;
    }
    if (result.length > output.size()) {
        return kOpenFileCancelled;
    }
    return accept(output.data(), result.length, capacity, chosen) ? kOpenFileChosen
                                                                  : kOpenFileCancelled;
}
} // namespace

EOpenFileAnswer showNativeOpenFileDialog(const SOpenFileRequest& request, char* chosen) {
    if (!hasDesktopDisplay()) {
        return kOpenFileUnavailable;
    }
    char program[kProgramPathSize];
    if (findProgramOnPath("zenity", program, sizeof(program))) {
        return runDialog(program, zenityArguments(request), request.capacity, chosen,
                         acceptChosenPath);
    }
    if (findProgramOnPath("kdialog", program, sizeof(program))) {
        return runDialog(program, kdialogArguments(request), request.capacity, chosen,
                         acceptChosenPath);
    }
    return kOpenFileUnavailable;
}

EOpenFileAnswer showNativeSaveFileDialog(const SSaveFileRequest& request, char* chosen) {
    if (!hasDesktopDisplay()) {
        return kOpenFileUnavailable;
    }
    char program[kProgramPathSize];
    if (findProgramOnPath("zenity", program, sizeof(program))) {
        return runDialog(program, zenitySaveArguments(request), request.capacity, chosen,
                         acceptSavePath);
    }
    if (findProgramOnPath("kdialog", program, sizeof(program))) {
        return runDialog(program, kdialogSaveArguments(request), request.capacity, chosen,
                         acceptSavePath);
    }
    return kOpenFileUnavailable;
}
