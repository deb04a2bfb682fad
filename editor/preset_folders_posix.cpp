#include "editor/preset_folders.h"

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>

namespace {
// Where the data of a user lives: $XDG_DATA_HOME, else ~/.local/share (a relative
// XDG_DATA_HOME is ignored, as the base directory rules ask).
std::string dataHome() {
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && data[0] == '/') {
        return data;
    }
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') {
        return std::string(home) + "/.local/share";
    }
    return {};
}

bool isFolder(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The folder of the library (or program) this code is linked into.
std::string moduleFolder() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&factoryPresetFolder), &info) == 0 || !info.dli_fname) {
        return {};
    }
    const std::string path = info.dli_fname;
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}
} // namespace

std::string userPresetFolder() {
    const std::string base = dataHome();
    return base.empty() ? std::string() : base + "/talvir/presets";
}

bool makeUserPresetFolder() {
    const std::string folder = userPresetFolder();
    if (folder.empty()) {
        return false;
    }
    // Each missing parent in turn (~/.local/share may be missing too).
    for (std::size_t at = folder.find('/', 1); at != std::string::npos;
         at = folder.find('/', at + 1)) {
        ::mkdir(folder.substr(0, at).c_str(), 0700);
    }
    return ::mkdir(folder.c_str(), 0700) == 0 || (errno == EEXIST && isFolder(folder));
}

std::string factoryPresetFolder() {
    const std::string module = moduleFolder();
    // The library sits in lib/vst, lib/clap or lib/lv2/Talvir.lv2 under the installation, or
    // beside share/ in an archive or the build tree.
    const char* const ups[] = {"", "/..", "/../..", "/../../.."};
    for (const char* up : ups) {
        const std::string candidate = module + up + "/share/talvir/presets/factory";
        if (!module.empty() && isFolder(candidate)) {
            return candidate;
        }
    }
    return {};
}

bool listPresetFolder(const std::string& path, SPresetFolder& folder, int depth) {
    DIR* dir = ::opendir(path.c_str());
    if (!dir) {
        return false;
    }
    int entries = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.empty() || name[0] == '.' || entries >= kMaxPresetFolderEntries) {
            continue;
        }
        const std::string full = path + "/" + name;
        struct stat info;
        if (::stat(full.c_str(), &info) != 0) {
            continue;
        }
        if (S_ISDIR(info.st_mode) && depth < kMaxPresetFolderDepth) {
            SPresetFolder sub;
            sub.name = name;
            if (listPresetFolder(full, sub, depth + 1) &&
                (!sub.files.empty() || !sub.folders.empty())) {
                folder.folders.push_back(std::move(sub));
                ++entries;
            }
        } else if (S_ISREG(info.st_mode) && presetDisplayName(name) != name) {
            folder.files.push_back({presetDisplayName(name), full});
            ++entries;
        }
    }
    ::closedir(dir);
    sortPresetFolder(folder);
    return true;
}
