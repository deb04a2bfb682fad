#include "toolkit/platform/dialogs/file_dialog.h"

#include "toolkit/platform/dialogs/native_file_dialog.h"

#include <cstring>

namespace {
OpenFileDialogHook gOpenFileDialogHook = nullptr;
SaveFileDialogHook gSaveFileDialogHook = nullptr;

// The chosen path with the extension added when the name has none of its own.
void addExtension(const SSaveFileRequest& request, char* chosen) {
    if (request.extension == nullptr || *request.extension == '\0') {
        return;
    }
    const std::size_t length = std::strlen(chosen);
    const char* name = std::strrchr(chosen, '/');
    const char* back = std::strrchr(chosen, '\\');
    name = back && (!name || back > name) ? back : name;
    if (std::strchr(name ? name : chosen, '.') != nullptr) {
        return;
    }
    const std::size_t extra = 1 + std::strlen(request.extension);
    if (length + extra < static_cast<std::size_t>(request.capacity)) {
        chosen[length] = '.';
        std::memcpy(chosen + length + 1, request.extension, extra);
    }
}
} // namespace

void setOpenFileDialogHook(OpenFileDialogHook hook) {
    gOpenFileDialogHook = hook;
}

EOpenFileAnswer askOpenFile(const SOpenFileRequest& request, char* chosen) {
    if (gOpenFileDialogHook) {
        return gOpenFileDialogHook(request, chosen) ? kOpenFileChosen : kOpenFileCancelled;
    }
    if (chosen == nullptr || request.capacity <= 1) {
        return kOpenFileUnavailable;
    }
    return showNativeOpenFileDialog(request, chosen);
}

void setSaveFileDialogHook(SaveFileDialogHook hook) {
    gSaveFileDialogHook = hook;
}

EOpenFileAnswer askSaveFile(const SSaveFileRequest& request, char* chosen) {
    if (chosen == nullptr || request.capacity <= 1) {
        return kOpenFileUnavailable;
    }
    EOpenFileAnswer answer = kOpenFileCancelled;
    if (gSaveFileDialogHook) {
        answer = gSaveFileDialogHook(request, chosen) ? kOpenFileChosen : kOpenFileCancelled;
    } else {
        answer = showNativeSaveFileDialog(request, chosen);
    }
    if (answer == kOpenFileChosen) {
        addExtension(request, chosen);
    }
    return answer;
}

bool showOpenFileDialog(const SOpenFileRequest& request, char* chosen) {
    return askOpenFile(request, chosen) == kOpenFileChosen;
}
