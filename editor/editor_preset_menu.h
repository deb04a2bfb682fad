#pragma once
#include <cstdint>

// The hidden menu's program and bank file entries. Three dots, as in the tuning entry: the
// platforms' menus draw single-byte text, where an ellipsis character would be garbled.
constexpr const char* kLoadProgramEntry = "Load Program...";
constexpr const char* kSaveProgramEntry = "Save Program...";
constexpr const char* kLoadBankEntry = "Load Bank...";
constexpr const char* kSaveBankEntry = "Save Bank...";
constexpr const char* kPresetsEntry = "Presets";
constexpr const char* kFactoryEntry = "Factory";
// Shown greyed in a "Presets" sub-menu without files.
constexpr const char* kNoPresetsEntry = "-G(no presets)";
constexpr const char* kPresetMessageCaption = "Talvir";
// The "Presets" sub-menus' tag: no parameter.
constexpr int32_t kPresetMenuTag = -3;
// Room for a chosen file's path, terminator included.
constexpr int kPresetPathSize = 1024;
