#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/host_actions.h"

namespace {

std::vector<std::filesystem::path> inputsIn(const std::string& folder) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.is_regular_file() && entry.path().filename().string()[0] != '.') {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Every kept finding of the hostile-host fuzzer, and every seed, runs cleanly: no sanitizer
// report and only finite output.
TEST(HostFuzzReplay, SeedsAndFindingsRunCleanly) {
    int replayed = 0;
    for (const char* folder : {"/corpus/host", "/regressions/host"}) {
        for (const auto& path : inputsIn(std::string(TALVIR_FUZZ_DIR) + folder)) {
            std::ifstream file(path, std::ios::binary);
            const std::vector<char> bytes((std::istreambuf_iterator<char>(file)),
                                          std::istreambuf_iterator<char>());
            const char* failure =
                runHostActions(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
            EXPECT_EQ(failure, nullptr) << path << ": " << failure;
            ++replayed;
        }
    }
    EXPECT_GT(replayed, 0);
}

} // namespace
