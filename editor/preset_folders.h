#pragma once
#include <string>
#include <vector>

// The folders of program files the editor's "Presets" sub-menu lists.

// The user's own: $XDG_DATA_HOME/talvir/presets (else ~/.local/share/talvir/presets) on Linux,
// %APPDATA%\Talvir\Presets on Windows; empty when neither can be named.
std::string userPresetFolder();
// Makes the user's folder and its parents; false when it cannot be made.
bool makeUserPresetFolder();
// The factory presets shipped beside the plug-in (share/talvir/presets/factory under the
// installation); empty when there is none.
std::string factoryPresetFolder();

// One folder's program files and sub-folders, each sorted by name.
struct SPresetFolder {
    struct SFile {
        std::string name; // shown: the file name without ".fxp"
        std::string path;
    };
    std::string name;
    std::vector<SPresetFolder> folders;
    std::vector<SFile> files;
};

// Sub-folders are followed this deep, and a folder shows at most this many entries.
constexpr int kMaxPresetFolderDepth = 4;
constexpr int kMaxPresetFolderEntries = 256;

// Lists path's .fxp files (any case) and its sub-folders that hold some, skipping hidden ones;
// false when the folder cannot be read.
bool listPresetFolder(const std::string& path, SPresetFolder& folder, int depth = 0);
// Sorts folders and files by name (ignoring case, then as bytes).
void sortPresetFolder(SPresetFolder& folder);
// The path's file name without a final ".fxp" (any case).
std::string presetDisplayName(const std::string& fileName);
