#include "tuning/bounded_file_reader.h"
#include "tuning/regular_file.h"

#include <cerrno>
#include <unistd.h>

CBoundedFileReader::~CBoundedFileReader() {
    if (fd >= 0) {
        ::close(fd);
    }
}

bool CBoundedFileReader::canOpen(const char* path) {
    CBoundedFileReader reader;
    return reader.open(path);
}

bool CBoundedFileReader::open(const char* path) {
    if (path == nullptr || fd >= 0) {
        return false;
    }
    fd = openRegularFile(path, kMaxFileSize);
    return fd >= 0;
}

bool CBoundedFileReader::peek(char& c) {
    if (bufferPos == bufferEnd && !fill()) {
        return false;
    }
    c = buffer[bufferPos];
    return true;
}

bool CBoundedFileReader::fill() {
    if (fd < 0 || readFailed) {
        return false;
    }
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof(buffer));
        if (got > 0) {
            // A file that grows past the limit while it is read fails like an unreadable one.
            bytesRead += got;
            if (bytesRead > kMaxFileSize) {
                readFailed = true;
                return false;
            }
            bufferPos = 0;
            bufferEnd = static_cast<std::size_t>(got);
            return true;
        }
        if (got < 0 && errno == EINTR) {
            continue;
        }
        readFailed = got < 0;
        return false;
    }
}
