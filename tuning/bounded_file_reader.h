#pragma once
#include <cstddef>

// Hands out the bytes of a small regular file through a fixed buffer, whatever the file's size
// on disk may become while it is read. Remembers a read failure; owns the open file and closes
// it when destroyed. The tuning files' line readers read through it.
class CBoundedFileReader {
public:
    // Real tuning files are a few kilobytes: a larger file is refused, so that reading one
    // never stalls the caller (a program change on the host's thread).
    static constexpr long long kMaxFileSize = 1024 * 1024;

    CBoundedFileReader() = default;
    ~CBoundedFileReader();
    CBoundedFileReader(const CBoundedFileReader&) = delete;
    CBoundedFileReader& operator=(const CBoundedFileReader&) = delete;

    // True when open() would open path: the one way to look at a tuning path without reading
    // it, never blocking, whatever the path names.
    static bool canOpen(const char* path);
    // Opens a regular file of at most kMaxFileSize bytes for reading; false for anything else
    // (missing, unreadable, too large, a directory, a device or a pipe) and for a second open.
    bool open(const char* path);
    // Puts the next byte in c and leaves it to be read again; false at the end of the file or
    // once a read has failed (failed() tells the two apart).
    bool peek(char& c);
    // Passes over the byte the last successful peek() gave.
    void skip() { ++bufferPos; }
    // Puts the next byte in c and passes over it; false as peek().
    bool get(char& c) {
        if (!peek(c)) {
            return false;
        }
        skip();
        return true;
    }
    // True once a read has failed, and when the file grew past kMaxFileSize while it was read.
    bool failed() const { return readFailed; }

private:
    bool fill();

    int fd = -1;
    char buffer[4096];
    std::size_t bufferEnd = 0;
    std::size_t bufferPos = 0;
    bool readFailed = false;
    long long bytesRead = 0;
};
