#include "tuning/regular_file.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

int openRegularFile(const char* path, long long maxSize) {
    // Looked at before it is opened: a device or a pipe is never opened at all.
    struct _stat64 named;
    if (::_stat64(path, &named) != 0 || (named.st_mode & _S_IFMT) != _S_IFREG ||
        named.st_size > maxSize) {
        return -1;
    }
    // Binary: text mode would end the file at a Ctrl-Z byte.
    const int opened = ::_open(path, _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    if (opened < 0) {
        return -1;
    }
    struct _stat64 info;
    if (::_fstat64(opened, &info) != 0 || (info.st_mode & _S_IFMT) != _S_IFREG ||
        info.st_size > maxSize) {
        ::_close(opened);
        return -1;
    }
    return opened;
}
