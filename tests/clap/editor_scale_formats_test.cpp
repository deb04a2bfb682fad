#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/editor_x11/host_process.h"
#include "tests/toolkit/xvfb_server.h"

// talvir-host editor --scale 2 on each format: the host's scale reaches the plug-in before the
// editor's size is asked (CLAP set_scale before get_size), and every format opens at 200%,
// 1702 x 622, pixel for pixel as the VST 2 library draws it.
namespace {

std::string fileBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// Opens the editor of plugin at the host's scale 2 and takes a picture of it after `after`
// seconds; answers the "editor open:" line ("" when it did not open).
std::string shoot(const std::string& plugin, const std::string& path, const std::string& after) {
    std::remove(path.c_str());
    const std::string config = std::string(TALVIR_TEST_OUTPUT_DIR) + "/scale-formats-config";
    CHostProcess host;
    if (!host.start({TALVIR_HOST_TOOL, "editor", plugin, "--scale", "2", "--screenshot", path,
                     "--after", after},
                    {"XDG_CONFIG_HOME=" + config, "ASAN_OPTIONS=detect_leaks=0"})) {
        return "";
    }
    std::string line;
    if (!host.waitForPrefix("editor open:", 60000, &line)) {
        return "";
    }
    EXPECT_EQ(host.wait(60000), 0) << plugin;
    return line;
}

TEST(EditorScaleInEveryFormat, HostsScaleOpensEachFormatAt200Percent) {
    CXvfbServer server;
    ASSERT_TRUE(server.start("2048x1024x24")) << "Xvfb could not be started";
    std::vector<std::string> formats = {TALVIR_CLAP_LIBRARY};
#ifdef TALVIR_LV2_BUNDLE
    formats.push_back(TALVIR_LV2_BUNDLE);
#endif
    const std::string out = TALVIR_TEST_OUTPUT_DIR;
    for (const std::string& format : formats) {
        SCOPED_TRACE(format);
        // A busy machine may take a moment to draw: the pictures are taken again, later each
        // time, until they agree or the attempts run out.
        bool alike = false;
        for (int attempt = 1; attempt <= 5 && !alike; ++attempt) {
            const std::string after = std::to_string(attempt);
            const std::string reference =
                shoot(TALVIR_PLUGIN_LIBRARY, out + "/scale-vst2.png", after);
            ASSERT_NE(reference.find("1702 x 622"), std::string::npos) << reference;
            const std::string line = shoot(format, out + "/scale-format.png", after);
            ASSERT_NE(line.find("1702 x 622"), std::string::npos) << line;
            const std::string expected = fileBytes(out + "/scale-vst2.png");
            ASSERT_GT(expected.size(), 1000u);
            alike = fileBytes(out + "/scale-format.png") == expected;
        }
        EXPECT_TRUE(alike) << "the 200% editor differs from the VST 2 library's";
    }
}

} // namespace
