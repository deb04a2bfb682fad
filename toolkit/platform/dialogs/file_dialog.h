#pragma once

// One choice of the dialog's file type list.
struct SOpenFileFilter {
    const char* name;     // e.g. "Tuning files (*.tun;*.scl;*.kbm)"
    const char* patterns; // separated by ";", e.g. "*.tun;*.scl;*.kbm"
};

// The platform's modal file-open dialog, shown on the calling thread.
struct SOpenFileRequest {
    const char* title;                            // window title
    const char* filterName;                       // the first filter, e.g. "TUN files (*.tun)"
    const char* pattern;                          // its patterns, separated by ";", e.g. "*.tun"
    const char* startPath;                        // file or folder to start from; may be empty
    int capacity;                                 // room for the chosen path, terminator included
    const SOpenFileFilter* moreFilters = nullptr; // offered after the first, in this order
    int moreFilterCount = 0;
};

// What became of an open dialog.
enum EOpenFileAnswer {
    kOpenFileChosen,      // the user chose a file: its path is in chosen
    kOpenFileCancelled,   // the user closed the dialog without a choice
    kOpenFileUnavailable, // no dialog could be shown here, or it failed
};

// Shows the dialog; on confirmation writes the chosen path (an existing file whose path fits
// in capacity - 1 characters) into chosen.
EOpenFileAnswer askOpenFile(const SOpenFileRequest& request, char* chosen);
// askOpenFile answering true for a chosen file only.
bool showOpenFileDialog(const SOpenFileRequest& request, char* chosen);

// The platform's modal file-save dialog: it asks itself before a file is replaced.
struct SSaveFileRequest {
    const char* title;      // window title
    const char* filterName; // e.g. "Program files (*.fxp)"
    const char* pattern;    // e.g. "*.fxp"
    const char* extension;  // added to a name typed without one, e.g. "fxp"
    const char* startPath;  // folder to start in (may not exist: then the dialog's own choice)
    int capacity;           // room for the chosen path, terminator included
};

// Shows the dialog; on confirmation writes the chosen path (a file that may not exist yet,
// with the extension) into chosen. Same answers as askOpenFile.
EOpenFileAnswer askSaveFile(const SSaveFileRequest& request, char* chosen);
using SaveFileDialogHook = bool (*)(const SSaveFileRequest& request, char* chosen);
void setSaveFileDialogHook(SaveFileDialogHook hook);

// Tests replace the dialog with a scripted answer: answer(request, chosen) is called instead;
// false stands for a cancel.
using OpenFileDialogHook = bool (*)(const SOpenFileRequest& request, char* chosen);
void setOpenFileDialogHook(OpenFileDialogHook hook);
