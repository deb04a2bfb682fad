#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <vector>

// talvir-host on Talvir.vst3: renders equal to the VST 2 library's, sample for sample, with
// notes, controllers and pitch bend through the plug-in's MIDI mapping, and the listing.
namespace {

struct SRun {
    int exitCode = -1;
    std::string output;
};

SRun run(const std::string& arguments) {
    // The leak checker of a sanitized build trips over the loaded library's thread-local block
    // at exit (not a leak).
    const std::string command =
        "ASAN_OPTIONS=detect_leaks=0 " + std::string(TALVIR_HOST_TOOL) + " " + arguments + " 2>&1";
    SRun result;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        return result;
    }
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) {
        result.output += buffer;
    }
    const int status = pclose(pipe);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// The samples of a WAV file: the bytes of its data chunk.
std::string samplesOf(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)),
                            std::istreambuf_iterator<char>());
    const size_t at = bytes.find("data");
    return at == std::string::npos ? "" : bytes.substr(at + 8);
}

void appendNumber(std::string& out, uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) {
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

// A Standard MIDI File (one track, 96 ticks a quarter at 120 bpm: 5.2 ms a tick) from
// (delta ticks, message) pairs.
std::string writeMidiFile(const std::string& name,
                          const std::vector<std::pair<int, std::vector<uint8_t>>>& events) {
    std::string track;
    for (const auto& [delta, message] : events) {
        track += static_cast<char>(delta); // deltas below 128: one byte
        track.append(message.begin(), message.end());
    }
    track += std::string("\x00\xFF\x2F\x00", 4);
    std::string file = "MThd";
    appendNumber(file, 6, 4);
    appendNumber(file, 0, 2);
    appendNumber(file, 1, 2);
    appendNumber(file, 96, 2);
    file += "MTrk";
    appendNumber(file, static_cast<uint32_t>(track.size()), 4);
    file += track;
    const std::string path = std::string(TALVIR_TEST_OUTPUT_DIR) + "/" + name;
    std::ofstream(path, std::ios::binary) << file;
    return path;
}

TEST(Vst3ThroughOurHost, RendersEqualTheVst2Library) {
    const std::string data = std::string(TALVIR_SOURCE_DIR) + "/tests/render_tool/data/";
    // Bend down and up on two channels, the pedal held over a note-off and let go, All Notes
    // Off; the events fall inside blocks.
    const std::string bend = writeMidiFile("bend.mid", {{0, {0x90, 60, 100}},
                                                        {30, {0xE0, 0x00, 0x50}},
                                                        {20, {0xE0, 0x7F, 0x7F}},
                                                        {15, {0xB0, 64, 127}},
                                                        {10, {0x80, 60, 0}},
                                                        {25, {0x91, 67, 80}},
                                                        {10, {0xE1, 0x00, 0x20}},
                                                        {40, {0xB0, 64, 0}},
                                                        {10, {0xB1, 123, 0}},
                                                        {5, {0x81, 67, 0}}});
    const std::string cases[] = {
        "--note 57:0.1:0.6:100 --note 64:0.3:0.5:1",
        "--note 60:0:0.5 --program 4 --quality high --rate 48000 --block 64",
        "--note 60:0:0.5 --program-at 0.25:3 --block 100 --excite sine:330",
        "--note 60:0:0.3 --note 67:0.01:0.3 --note 72:0.02:0.3 --block 1 --length 0.2",
        "--note 48:0:0.4 --block 16384 --excite impulse --rate 96000 --param Reso.=0.9 "
        "--param 22=0.3",
        // Controllers at offsets inside blocks of a length that cuts them unevenly: the
        // modulation wheel, the pedal, the mapped controllers 105 to 107, All Notes Off.
        "--note 60:0:1 --note 64:0.05:0.3 --cc 0.2:64:127 --cc 0.3:1:90 --cc 0.35:105:40 "
        "--cc 0.4:106:100 --cc 0.45:107:10 --cc 0.5:64:0 --cc 0.6:123:0 --block 333",
        "--program 5 --note 62:0.01:0.6 --cc 0.1:105:127:2 --cc 0.2:121:0 --rate 22050",
        "--midi " + bend + " --block 256",
        "--midi " + bend + " --block 7 --rate 88200",
    };
    const std::string out = TALVIR_TEST_OUTPUT_DIR;
    const std::string bundle = TALVIR_VST3_BUNDLE;
    for (const std::string& c : cases) {
        for (int withTuning = 0; withTuning < 2; ++withTuning) {
            const std::string arguments =
                c + (withTuning ? " --tuning " + data + "quarter_tone.tun" : "") +
                " --length 0.7 --quiet -o ";
            const SRun vst = run("render " + std::string(TALVIR_PLUGIN_LIBRARY) + " " + arguments +
                                 out + "/vst.wav");
            // The library inside the bundle loads as the bundle does.
            const std::string plugin =
                withTuning ? bundle + "/Contents/x86_64-linux/Talvir.so" : bundle;
            const SRun vst3 = run("render " + plugin + " " + arguments + out + "/vst3.wav");
            ASSERT_EQ(vst.exitCode, 0) << arguments << vst.output;
            ASSERT_EQ(vst3.exitCode, 0) << arguments << vst3.output;
            const std::string expected = samplesOf(out + "/vst.wav");
            ASSERT_GT(expected.size(), 1000u);
            EXPECT_TRUE(samplesOf(out + "/vst3.wav") == expected) << arguments;
        }
    }
}

TEST(Vst3ThroughOurHost, InfoListsThePlugin) {
    const SRun info = run("info " + std::string(TALVIR_VST3_BUNDLE));
    ASSERT_EQ(info.exitCode, 0) << info.output;
    for (const char* expected :
         {"effect name:       Talvir\n", "vendor:            Orvedal Sound Works\n",
          "inputs:            2\n", "outputs:           2\n",
          "(editor replacing program-chunks synth)", "parameters (38):", "   0  \"Bright\"",
          "  35  \"Volume\"", "[22 taps]", "  37  \"Quality\"",
          "programs (32, current 0):", "   0  pneumatic koto\n", "  31  Init\n"}) {
        EXPECT_NE(info.output.find(expected), std::string::npos) << expected << "\n" << info.output;
    }
    // The library alone, copied out of its bundle under another name, is known by its entry.
    const std::string loose = std::string(TALVIR_TEST_OUTPUT_DIR) + "/loose.so";
    {
        std::ifstream in(std::string(TALVIR_VST3_BUNDLE) + "/Contents/x86_64-linux/Talvir.so",
                         std::ios::binary);
        std::ofstream(loose, std::ios::binary) << in.rdbuf();
    }
    const SRun alone = run("info " + loose);
    ASSERT_EQ(alone.exitCode, 0) << alone.output;
    EXPECT_NE(alone.output.find("programs (32, current 0):"), std::string::npos) << alone.output;
    const SRun missing = run("info " + std::string(TALVIR_TEST_OUTPUT_DIR) + "/none.vst3");
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.output.find("cannot open"), std::string::npos) << missing.output;
}

} // namespace
