/*
 * Checks that CX11Platform::resolveShortcut replaces a path to a symbolic link with the final
 * target of the link, followed through chains. A dangling link, a plain file, a missing path, a
 * buffer too small for the target and a null buffer are all left as they are and answered false.
 * The test builds its links in a fresh directory under /tmp and removes it afterwards.
 */
#include <gtest/gtest.h>

#include "toolkit/platform/x11_platform.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

// Symbolic links are the desktop's shortcuts: a dropped link becomes the file it points to.
TEST(X11Shortcuts, LinksAreReplacedByTheirFinalTargetsOtherPathsStay) {
    // mkdtemp writes the unique name into this array in place.
    char folder[] = "/tmp/talvir-links-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string dir = folder;
    const std::string file = dir + "/scale.tun";
    std::fclose(std::fopen(file.c_str(), "w"));
    ASSERT_EQ(symlink(file.c_str(), (dir + "/link").c_str()), 0);
    ASSERT_EQ(symlink((dir + "/link").c_str(), (dir + "/link2").c_str()), 0);
    ASSERT_EQ(symlink((dir + "/missing").c_str(), (dir + "/dangling").c_str()), 0);
    // The expected target comes through realpath, so any link in the directory's own path is
    // resolved as well.
    char* real = realpath(file.c_str(), nullptr);
    ASSERT_NE(real, nullptr);
    const std::string target = real;
    std::free(real);

    const struct {
        std::string path;
        size_t capacity;
        bool replaced;
        std::string after;
    } cases[] = {
        {dir + "/link", 1024, true, target},
        {dir + "/link2", 1024, true, target}, // a link to a link
        {dir + "/dangling", 1024, false, dir + "/dangling"},
        {file, 1024, false, file}, // not a link
        {dir + "/nothing", 1024, false, dir + "/nothing"},
        {dir + "/link", target.size(), false, dir + "/link"}, // the target would not fit
    };
    CPlatform& platform = CX11Platform::instance();
    for (const auto& c : cases) {
        char buffer[1024] = {};
        // The real buffer is always 1024 bytes; only the capacity passed in varies.
        std::strcpy(buffer, c.path.c_str());
        EXPECT_EQ(platform.resolveShortcut(buffer, c.capacity), c.replaced) << c.path;
        EXPECT_EQ(std::string(buffer), c.after) << c.path;
    }
    EXPECT_FALSE(platform.resolveShortcut(nullptr, 10));
    // The whole directory, with its links and file, is removed.
    std::system(("rm -rf '" + dir + "'").c_str());
}

} // namespace
