#pragma once

// Opens a regular file of at most maxSize bytes for reading, in binary mode, not inherited by
// child processes and never blocking: what is not a regular file is refused before any open; -1 for
// anything else (missing, unreadable, larger, a directory, a device or a pipe). The descriptor is
// read with read() and closed with close().
int openRegularFile(const char* path, long long maxSize);
