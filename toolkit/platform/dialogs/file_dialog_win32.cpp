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
} // namespace

EOpenFileAnswer showNativeOpenFileDialog(const SOpenFileRequest& request, char* chosen) {
    std::vector<char> path(kDialogPathSize, '\0');
    if (request.startPath != nullptr) {
        std::strncpy(path.data(), request.startPath, path.size() - 1);
    }
    // Filter pairs (name, pattern), each zero-terminated, closed by an empty name.
    std::string filter;
    const auto addFilter = [&filter](const char* name, const char* patterns) {
        if (patterns != nullptr && *patterns != '\0') {
            filter += name ? name : patterns;
            filter.push_back('\0');
            filter += patterns;
            filter.push_back('\0');
        }
    };
    addFilter(request.filterName, request.pattern);
    for (int i = 0; request.moreFilters != nullptr && i < request.moreFilterCount; ++i) {
        addFilter(request.moreFilters[i].name, request.moreFilters[i].patterns);
    }
    filter.push_back('\0');
    OPENFILENAMEA dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = GetActiveWindow();
    dialog.lpstrFilter = filter.size() > 1 ? filter.c_str() : nullptr;
    dialog.lpstrFile = path.data();
    dialog.nMaxFile = DWORD(path.size());
    dialog.lpstrTitle = request.title;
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
    if (request.pattern != nullptr && *request.pattern != '\0') {
        filter += request.filterName ? request.filterName : request.pattern;
        filter.push_back('\0');
        filter += request.pattern;
        filter.push_back('\0');
    }
    filter.push_back('\0');
    OPENFILENAMEA dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = GetActiveWindow();
    dialog.lpstrFilter = filter.size() > 1 ? filter.c_str() : nullptr;
    dialog.lpstrFile = path.data();
    dialog.nMaxFile = DWORD(path.size());
    dialog.lpstrTitle = request.title;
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
