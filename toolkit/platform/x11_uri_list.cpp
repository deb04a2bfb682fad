/*
 * Turns text/uri-list data into local file paths: filePathsFromUriList cuts the text into lines
 * and drops blanks and comments, and pathOf accepts a line only when it is a file URI naming this
 * machine, decoding its percent escapes.
 */
#include "toolkit/platform/x11_uri_list.h"
#include <cctype>
#include <cstring>
#include <strings.h>
#include <unistd.h>

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

bool isThisMachine(const std::string& host) {
    if (host.empty() || strcasecmp(host.c_str(), "localhost") == 0) {
        return true;
    }
    char name[256] = {};
    // The buffer starts zeroed and gethostname gets one byte less, so the name stays
    // NUL-terminated even when cut short.
    return gethostname(name, sizeof name - 1) == 0 && strcasecmp(host.c_str(), name) == 0;
}

// The path of one file URI; false when the line is not one we can use.
bool pathOf(const std::string& uri, std::string& path) {
    static const char kScheme[] = "file://";
    const size_t schemeLength = sizeof kScheme - 1;
    if (uri.size() <= schemeLength || strncasecmp(uri.c_str(), kScheme, schemeLength) != 0) {
        return false;
    }
    const size_t slash = uri.find('/', schemeLength);
    if (slash == std::string::npos ||
        !isThisMachine(uri.substr(schemeLength, slash - schemeLength))) {
        return false;
    }
    path.clear();
    for (size_t i = slash; i < uri.size(); ++i) {
        const char c = uri[i];
        if (c == '%') {
            // An escape needs two hex digits: "%2" at the end or "%zz" rejects the whole line, as
            // does "%00".
            const int high = i + 2 < uri.size() ? hexValue(uri[i + 1]) : -1;
            const int low = high >= 0 ? hexValue(uri[i + 2]) : -1;
            if (low < 0 || (high == 0 && low == 0)) {
                return false;
            }
            path += char(high * 16 + low);
            i += 2;
        } else if (c == '?' || c == '#') {
            break; // a query or fragment is not part of the path
        } else {
            path += c;
        }
    }
    return !path.empty();
}

} // namespace

std::vector<std::string> filePathsFromUriList(const char* data, size_t length) {
    std::vector<std::string> paths;
    if (!data) {
        return paths;
    }
    // Bytes after the first NUL within length are ignored; the last line needs no final LF.
    const size_t end = strnlen(data, length);
    size_t start = 0;
    while (start < end) {
        size_t stop = start;
        while (stop < end && data[stop] != '\n') {
            ++stop;
        }
        std::string line(data + start, stop - start);
        start = stop + 1;
        // Only trailing CR, spaces and tabs go, so a line starting with a space is no comment and
        // fails the scheme check instead.
        while (!line.empty() &&
               (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
            line.pop_back();
        }
        std::string path;
        if (!line.empty() && line[0] != '#' && pathOf(line, path)) {
            paths.push_back(path);
        }
    }
    return paths;
}
