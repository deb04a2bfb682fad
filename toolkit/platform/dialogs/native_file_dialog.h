#pragma once
#include "toolkit/platform/dialogs/file_dialog.h"

// The desktop's own open dialog behind askOpenFile, defined by the platform the build picks.
// Called with a chosen buffer and a capacity above 1; same answers as askOpenFile.
EOpenFileAnswer showNativeOpenFileDialog(const SOpenFileRequest& request, char* chosen);
EOpenFileAnswer showNativeSaveFileDialog(const SSaveFileRequest& request, char* chosen);
