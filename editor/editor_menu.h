#pragma once
#include <cstddef>
#include <cstdint>

// The hidden menu's texts.
constexpr const char* kAboutEntry = "About Talvir";
constexpr const char* kTuningEntryBeforeLoad = "Load Tuning File...";
constexpr const char* kAboutCaption = "Talvir";
constexpr const char* kZoomEntry = "Zoom";
constexpr const char* kZoomFollowEntry = "Follow host and screen";
// The zoom sub-menu's tag: no parameter.
constexpr int32_t kZoomMenuTag = -2;
extern const char* const kAboutMessage;
// Room for the tuning entry's text, terminator included.
constexpr std::size_t kTuningEntrySize = 200;

// Writes "Load Tuning Map [name]" into text (size bytes), or with missing "Locate Tuning File
// [name]..." for a program's tuning file that could not be read. A name too long for it is
// shortened with "..." so that the closing bracket stays.
void formatTuningEntry(const char* name, char* text, std::size_t size, bool missing = false);
