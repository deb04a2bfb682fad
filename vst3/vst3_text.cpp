/*
 * Converts text one byte per UTF-16 unit, stopping at the first terminator or at capacity - 1, and
 * always terminates `dest`.
 */
#include "vst3/vst3_text.h"

void copyToUtf16(int16_t* dest, const char* src, int capacity) {
    if (!dest || capacity <= 0) {
        return;
    }
    int n = 0;
    for (; src && src[n] != '\0' && n < capacity - 1; ++n) {
        // The cast through `unsigned char` keeps bytes 128..255 positive.
        dest[n] = static_cast<int16_t>(static_cast<unsigned char>(src[n]));
    }
    dest[n] = 0;
}

void copyFromUtf16(char* dest, const int16_t* src, int capacity) {
    if (!dest || capacity <= 0) {
        return;
    }
    int n = 0;
    for (; src && src[n] != 0 && n < capacity - 1; ++n) {
        const uint16_t unit = static_cast<uint16_t>(src[n]);
        dest[n] = unit < 256 ? static_cast<char>(unit) : '?';
    }
    dest[n] = '\0';
}
