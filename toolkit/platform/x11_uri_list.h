#pragma once
#include <cstddef>
#include <string>
#include <vector>

// The local file paths named by a text/uri-list: one URI a line (CR LF or LF; a NUL ends the
// list), "#" lines are comments. Only file URIs count, with an empty host, "localhost" or this
// machine's name; their percent escapes are decoded. Other URIs, other hosts, and lines that
// are not well-formed (a bad escape, an escaped NUL, a path that is not absolute) are left out.
std::vector<std::string> filePathsFromUriList(const char* data, size_t length);
