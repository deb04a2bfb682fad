#pragma once
#include <cstdint>

// Texts between the instrument (8-bit, Latin-1) and VST3 hosts (UTF-16 code units).

// Copies src (null counts as empty) into dest: at most capacity - 1 code units and the
// terminator.
void copyToUtf16(int16_t* dest, const char* src, int capacity);
// Copies the UTF-16 text src (null counts as empty) into dest, at most capacity - 1 bytes
// and the terminator; characters beyond Latin-1 become '?'.
void copyFromUtf16(char* dest, const int16_t* src, int capacity);
