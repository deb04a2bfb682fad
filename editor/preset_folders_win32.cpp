#include "editor/preset_folders.h"

#include <windows.h>

#include "toolkit/platform/module_base.h"

namespace {
std::string appDataFolder() {
    char appData[MAX_PATH];
    const DWORD length = GetEnvironmentVariableA("APPDATA", appData, sizeof appData);
    if (length == 0 || length >= sizeof appData) {
        return {};
    }
    return appData;
}

bool isFolder(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool makeFolder(const std::string& path) {
    return CreateDirectoryA(path.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}
} // namespace

std::string userPresetFolder() {
    const std::string base = appDataFolder();
    return base.empty() ? std::string() : base + "\\Talvir\\Presets";
}

bool makeUserPresetFolder() {
    const std::string base = appDataFolder();
    return !base.empty() && makeFolder(base + "\\Talvir") && makeFolder(base + "\\Talvir\\Presets");
}

std::string factoryPresetFolder() {
    char path[MAX_PATH];
    HMODULE module = static_cast<HMODULE>(const_cast<void*>(getModuleBase()));
    const DWORD length = GetModuleFileNameA(module, path, sizeof path);
    if (length == 0 || length >= sizeof path) {
        return {};
    }
    std::string folder(path, length);
    folder = folder.substr(0, folder.find_last_of("\\/"));
    const char* const ups[] = {"", "\\..", "\\..\\.."};
    for (const char* up : ups) {
        const std::string candidate = folder + up + "\\share\\talvir\\presets\\factory";
        if (isFolder(candidate)) {
            return candidate;
        }
    }
    return {};
}

bool listPresetFolder(const std::string& path, SPresetFolder& folder, int depth) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((path + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return false;
    }
    int entries = 0;
    do {
        const std::string name = found.cFileName;
        if (name.empty() || name[0] == '.' || entries >= kMaxPresetFolderEntries ||
            (found.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN)) {
            continue;
        }
        const std::string full = path + "\\" + name;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            SPresetFolder sub;
            sub.name = name;
            if (depth < kMaxPresetFolderDepth && listPresetFolder(full, sub, depth + 1) &&
                (!sub.files.empty() || !sub.folders.empty())) {
                folder.folders.push_back(std::move(sub));
                ++entries;
            }
        } else if (presetDisplayName(name) != name) {
            folder.files.push_back({presetDisplayName(name), full});
            ++entries;
        }
    } while (FindNextFileA(search, &found));
    FindClose(search);
    sortPresetFolder(folder);
    return true;
}
