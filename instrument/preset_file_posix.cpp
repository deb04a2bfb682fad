#include <cstdio>

#include "instrument/preset_file.h"

bool replaceFile(const char* from, const char* to) {
    return std::rename(from, to) == 0;
}
