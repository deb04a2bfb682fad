/*
 * Orders a tree of preset folders and gives each file the name it shows. lessByName compares names
 * ignoring case, then by bytes when they differ only in case. sortPresetFolder sorts the
 * sub-folders and files at each level, then recurses. presetDisplayName drops a final ".fxp" in
 * any case.
 */
#include "editor/preset_folders.h"

#include <algorithm>
#include <cctype>

namespace {
// Example: "Bass" and "bass" are neither less nor more ignoring case, so the byte order puts
// "Bass" first. This keeps the order strict, as std::sort needs.
bool lessByName(const std::string& a, const std::string& b) {
    const auto lower = [](unsigned char c) { return std::tolower(c); };
    const bool less = std::lexicographical_compare(
        a.begin(), a.end(), b.begin(), b.end(),
        [&](unsigned char x, unsigned char y) { return lower(x) < lower(y); });
    const bool more = std::lexicographical_compare(
        b.begin(), b.end(), a.begin(), a.end(),
        [&](unsigned char x, unsigned char y) { return lower(x) < lower(y); });
    return less || (!more && a < b);
}
} // namespace

void sortPresetFolder(SPresetFolder& folder) {
    std::sort(
        folder.folders.begin(), folder.folders.end(),
        [](const SPresetFolder& a, const SPresetFolder& b) { return lessByName(a.name, b.name); });
    std::sort(folder.files.begin(), folder.files.end(),
              [](const SPresetFolder::SFile& a, const SPresetFolder::SFile& b) {
                  return lessByName(a.name, b.name);
              });
    for (SPresetFolder& sub : folder.folders) {
        sortPresetFolder(sub);
    }
}

std::string presetDisplayName(const std::string& fileName) {
    const std::size_t n = fileName.size();
    // n > 4 keeps a name that is only ".fxp" whole; "Lead.FXP" becomes "Lead".
    if (n > 4 && fileName[n - 4] == '.' && std::tolower((unsigned char)fileName[n - 3]) == 'f' &&
        std::tolower((unsigned char)fileName[n - 2]) == 'x' &&
        std::tolower((unsigned char)fileName[n - 1]) == 'p') {
        return fileName.substr(0, n - 4);
    }
    return fileName;
}
