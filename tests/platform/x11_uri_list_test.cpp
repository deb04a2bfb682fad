/*
 * Tests that filePathsFromUriList turns a URI-list buffer into local paths. Each case pairs a list
 * with the paths expected back, covering line endings, host names, escapes, other schemes,
 * malformed input and an embedded NUL. A second test checks that a long name comes back whole.
 */
#include <gtest/gtest.h>

#include "toolkit/platform/x11_uri_list.h"

#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::vector<std::string> paths(const std::string& list) {
    // The size is passed explicitly, so a string holding a NUL byte is read to its full length.
    return filePathsFromUriList(list.data(), list.size());
}

TEST(UriList, FileUrisBecomeDecodedPathsAndEverythingElseIsLeftOut) {
    // gethostname may leave a truncated name unterminated; the zeroed buffer and the size less one
    // keep the last byte a terminator.
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    const struct {
        std::string list;
        std::vector<std::string> expected;
    } cases[] = {
        {"file:///home/u/a.tun\r\nfile:///home/u/b.tun\r\n", {"/home/u/a.tun", "/home/u/b.tun"}},
        {"file:///no/final/newline", {"/no/final/newline"}},
        {"file://localhost/x\nFILE://LOCALHOST/y\n", {"/x", "/y"}},
        {"file://" + std::string(host) + "/here\n", {"/here"}},
        {"file://elsewhere.example/remote\n", {}},
        {"file:///my%20file%25.tun\n", {"/my file%.tun"}},
        {"file:///%C3%A9t%c3%a9.tun\n", {"/\xC3\xA9t\xC3\xA9.tun"}},
        {"file:///a.tun?query#fragment\n", {"/a.tun"}},
        {"# a comment\nfile:///kept\n", {"/kept"}},
        {"http://example.com/a.tun\nftp://h/x\nsmb://h/s\n", {}},
        {"file:relative/path\nfile:/single/slash\nfile://\n", {}},
        {"file:///bad%zzescape\nfile:///cut%4\nfile:///end%\n", {}},
        {"file:///nul%00inside\n", {}},
        {"not a uri at all\n\n\n", {}},
        {"", {}},
        {std::string("file:///before\0file:///after\n", 29), {"/before"}},
    };
    for (const auto& c : cases) {
        // Streaming the list makes a failing case name its input.
        EXPECT_EQ(paths(c.list), c.expected) << c.list;
    }
    EXPECT_TRUE(filePathsFromUriList(nullptr, 10).empty());
}

TEST(UriList, ALongPathIsDecodedWhole) {
    const std::string name(3000, 'n');
    const std::vector<std::string> found = paths("file:///" + name + "\n");
    ASSERT_EQ(found.size(), 1u);
    // The 3000 characters plus the leading slash make 3001.
    EXPECT_EQ(found[0].size(), 3001u) << "the drop target decides what is too long";
}

} // namespace
