#pragma once
#include <cstddef>

// The hidden menu's texts.
constexpr const char* kAboutEntry = "About Talvir";
constexpr const char* kTuningEntryBeforeLoad = "Load Tuning File...";
constexpr const char* kAboutCaption = "Talvir";
extern const char* const kAboutMessage;
// Room for the tuning entry's text, terminator included.
constexpr std::size_t kTuningEntrySize = 200;

// Writes "Load Tuning Map [name]" into text (size bytes). A name too long for it is shortened
// with "..." so that the closing bracket stays.
void formatTuningEntry(const char* name, char* text, std::size_t size);
