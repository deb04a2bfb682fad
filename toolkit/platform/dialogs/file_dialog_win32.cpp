#include "toolkit/platform/dialogs/native_file_dialog.h"

#include "toolkit/platform/dialogs/chosen_path.h"

#include <windows.h>

#include <commdlg.h>

#include <cstring>
#include <string>
#include <vector>

namespace {
// Room for any path the dialog can give: a path longer than the caller's capacity is then
// refused whole instead of being cut by the dialog.
constexpr std::size_t kDialogPathSize = 32768;

// Adds a filter pair (name, pattern), each zero-terminated; the list ends with an empty name.
void addFilter(std::string& filter, const char* name, const char* patterns) {
    if (patterns != nullptr && *patterns != '\0') {
        filter += name ? name : patterns;
        filter.push_back('\0');
        filter += patterns;
        filter.push_back('\0');
    }
}

// The parts both dialogs share: owner, filters (closed here), the path buffer and the title.
OPENFILENAMEA dialogFor(std::string& filter, std::vector<char>& path, const char* title) {
    filter.push_back('\0');
    OPENFILENAMEA dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = GetActiveWindow();
    dialog.lpstrFilter = filter.size() > 1 ? filter.c_str() : nullptr;
    dialog.lpstrFile = path.data();
    dialog.nMaxFile = DWORD(path.size());
    dialog.lpstrTitle = title;
    return dialog;
}
} // namespace

EOpenFileAnswer showNativeOpenFileDialog(const SOpenFileRequest& request, char* chosen) {
    std::vector<char> path(kDialogPathSize, '\0');
    if (request.startPath != nullptr) {
        std::strncpy(path.data(), request.startPath, path.size() - 1);
    }
    std::string filter;
    addFilter(filter, request.filterName, request.pattern);
    for (int i = 0; request.moreFilters != nullptr && i < request.moreFilterCount; ++i) {
        addFilter(filter, request.moreFilters[i].name, request.moreFilters[i].patterns);
    }
    OPENFILENAMEA dialog = dialogFor(filter, path, request.title);
    // The host's current directory stays as it was.
    dialog.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    if (!GetOpenFileNameA(&dialog)) {
        // No extended error: the user cancelled; else the dialog failed.
        return CommDlgExtendedError() == 0 ? kOpenFileCancelled : kOpenFileUnavailable;
    }
    return acceptChosenPath(path.data(), std::strlen(path.data()), request.capacity, chosen)
               ? kOpenFileChosen
               : kOpenFileCancelled;
}

EOpenFileAnswer showNativeSaveFileDialog(const SSaveFileRequest& request, char* chosen) {
    std::vector<char> path(kDialogPathSize, '\0');
    std::string filter;
    addFilter(filter, request.filterName, request.pattern);
    OPENFILENAMEA dialog = dialogFor(filter, path, request.title);
    dialog.lpstrInitialDir = request.startPath;
    dialog.lpstrDefExt = request.extension;
    // The dialog asks before a file is replaced; the host's current directory stays.
    dialog.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    if (!GetSaveFileNameA(&dialog)) {
        return CommDlgExtendedError() == 0 ? kOpenFileCancelled : kOpenFileUnavailable;
    }
    return acceptSavePath(path.data(), std::strlen(path.data()), request.capacity, chosen)
               ? kOpenFileChosen
               : kOpenFileCancelled;
}
