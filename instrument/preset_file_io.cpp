#include <cerrno>
#include <climits>
#include <cstdio>
#include <unistd.h>

#include "instrument/preset_file.h"
#include "tuning/regular_file.h"

namespace {
std::string failure(const char* verb, const char* path, const char* fault) {
    return std::string("Cannot ") + verb + " " + (path ? path : "") + ": " + fault + ".";
}

// Reads up to capacity bytes; the count read, or -1 when a read failed.
long long readUpTo(int fd, unsigned char* buffer, std::size_t capacity) {
    std::size_t total = 0;
    while (total < capacity) {
        const ssize_t got = ::read(fd, buffer + total, capacity - total);
        if (got == 0) {
            break;
        }
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return -1;
        }
        total += static_cast<std::size_t>(got);
    }
    return static_cast<long long>(total);
}
} // namespace

bool readPresetFile(const char* path, SPresetContents& contents, std::string& message) {
    if (path == nullptr || *path == '\0') {
        message = failure("load", path, "no file was named");
        return false;
    }
    // The size is checked before anything is read: a huge file costs one status query.
    const int fd = openRegularFile(path, static_cast<long long>(kMaxPresetFileSize));
    if (fd < 0) {
        const int any = openRegularFile(path, LLONG_MAX);
        if (any >= 0) {
            ::close(any);
            message = failure("load", path, "the file is too large for a program or bank");
        } else {
            message = failure("load", path, "the file cannot be opened");
        }
        return false;
    }
    // One byte of room more than the largest kind tells a file that grew apart.
    static_assert(kMaxPresetFileSize < 16384, "the largest file fits its buffer");
    unsigned char bytes[kMaxPresetFileSize + 1];
    const long long size = readUpTo(fd, bytes, sizeof bytes);
    ::close(fd);
    if (size < 0) {
        message = failure("load", path, "the file cannot be read");
        return false;
    }
    const char* fault = nullptr;
    SPresetContents read;
    if (!parsePresetBytes(bytes, static_cast<std::size_t>(size), read, fault)) {
        message = failure("load", path, fault);
        return false;
    }
    contents = read;
    message.clear();
    return true;
}

bool writePresetFile(const char* path, const unsigned char* bytes, std::size_t size,
                     std::string& message) {
    if (path == nullptr || *path == '\0') {
        message = failure("save", path, "no file was named");
        return false;
    }
    const std::string temporary = std::string(path) + ".new";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) {
        message = failure("save", path, "the folder cannot be written");
        return false;
    }
    const bool written = std::fwrite(bytes, 1, size, file) == size;
    if (std::fclose(file) != 0 || !written) {
        std::remove(temporary.c_str());
        message = failure("save", path, "the file cannot be written");
        return false;
    }
    if (!replaceFile(temporary.c_str(), path)) {
        std::remove(temporary.c_str());
        message = failure("save", path, "the file cannot be replaced");
        return false;
    }
    message.clear();
    return true;
}
