#include "toolkit/platform/dialogs/file_dialog.h"

#include "toolkit/platform/dialogs/native_file_dialog.h"

namespace {
OpenFileDialogHook gOpenFileDialogHook = nullptr;
} // namespace

void setOpenFileDialogHook(OpenFileDialogHook hook) {
    gOpenFileDialogHook = hook;
}

bool showOpenFileDialog(const SOpenFileRequest& request, char* chosen) {
    if (gOpenFileDialogHook) {
        return gOpenFileDialogHook(request, chosen);
    }
    if (chosen == nullptr || request.capacity <= 1) {
        return false;
    }
    return showNativeOpenFileDialog(request, chosen);
}
