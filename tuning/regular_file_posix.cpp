#ifndef _FILE_OFFSET_BITS
#define _FILE_OFFSET_BITS 64 // files above 2 GiB open on 32-bit builds too
#endif
#include "tuning/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int openRegularFile(const char* path, long long maxSize) {
    // Looked at before it is opened: a device or a pipe is never opened at all (opening one
    // may wait for a writer or act on the device). Non-blocking as well, so that a pipe put in
    // the file's place meanwhile cannot hang the open; regular files ignore the flag.
    struct stat named;
    if (::stat(path, &named) != 0 || !S_ISREG(named.st_mode) || named.st_size > maxSize) {
        return -1;
    }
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
