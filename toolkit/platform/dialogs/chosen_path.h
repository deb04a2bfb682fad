#pragma once
#include <cstddef>

// Checks the text a desktop file dialog printed for the chosen file: one line ending in an
// optional line feed. Accepts it only when it names an existing regular file and fits, whole,
// in capacity - 1 characters; then copies it, terminated, into chosen. A path is never cut.
bool acceptChosenPath(const char* text, std::size_t length, int capacity, char* chosen);
// The same for a file to save: the path may name no file yet, but not a folder, and it must
// fit whole.
bool acceptSavePath(const char* text, std::size_t length, int capacity, char* chosen);
