#ifndef _FILE_OFFSET_BITS
#define _FILE_OFFSET_BITS 64 // files above 2 GiB open on 32-bit builds too
#endif
#include "tuning/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int openRegularFile(const char* path, long long maxSize) {
    // Non-blocking so that opening a pipe cannot hang; regular files ignore the flag.
    const int opened = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (opened < 0) {
        return -1;
    }
    struct stat info;
    if (::fstat(opened, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > maxSize) {
        ::close(opened);
        return -1;
    }
    return opened;
}
