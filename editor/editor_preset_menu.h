#pragma once
#include <cstdint>

// The hidden menu's program and bank file entries.
constexpr const char* kLoadProgramEntry = "Load Program\u2026";
constexpr const char* kSaveProgramEntry = "Save Program\u2026";
constexpr const char* kLoadBankEntry = "Load Bank\u2026";
constexpr const char* kSaveBankEntry = "Save Bank\u2026";
constexpr const char* kPresetsEntry = "Presets";
constexpr const char* kFactoryEntry = "Factory";
// Shown greyed in a "Presets" sub-menu without files.
constexpr const char* kNoPresetsEntry = "-G(no presets)";
constexpr const char* kPresetMessageCaption = "Talvir";
// The "Presets" sub-menus' tag: no parameter.
constexpr int32_t kPresetMenuTag = -3;
// Room for a chosen file's path, terminator included.
constexpr int kPresetPathSize = 1024;
