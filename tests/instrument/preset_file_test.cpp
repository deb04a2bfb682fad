/*
 * Tests saving and loading preset files through CInstrument: round trips of one program and of the
 * whole bank in the instrument's own chunk format, loading the parameter files hosts write (built
 * with host_preset), refusal of damaged or foreign files, and choosing program or bank from a file
 * extension. Tests save with one instrument and load into another, then compare raw bytes of
 * program records and of the bank, so unused bytes must match too. A refused load must give a
 * message naming the file and the fault, and leave the bank, current program and parameters as
 * they were.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <unistd.h>

#include "instrument/instrument.h"
#include "tests/instrument/host_preset_bytes.h"

namespace {

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Raw bytes of the whole record, so two records compare equal only if every byte, unused ones
// included, matches.
std::string recordBytes(const ProgramRecord& record) {
    return std::string(reinterpret_cast<const char*>(&record), sizeof record);
}

// Reads kBankChunkSize bytes from the start of programs, the span the bank comparisons check.
std::string bankBytes(const CInstrument& instrument) {
    return std::string(reinterpret_cast<const char*>(instrument.programs), kBankChunkSize);
}

// Two instruments and a folder for their files.
class PresetFiles : public ::testing::Test {
protected:
    // Each test gets a fresh folder from mkdtemp, which fills in the X's of pattern; TearDown
    // removes the folder with everything in it.
    void SetUp() override {
        char pattern[] = "/tmp/talvir-presets-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }
    std::string path(const std::string& name) const { return dir + "/" + name; }
    // The stream is a temporary, so it is closed and its bytes flushed at the end of this
    // statement, before the path goes to a load.
    std::string write(const std::string& name, const std::string& bytes) {
        std::ofstream(path(name), std::ios::binary) << bytes;
        return path(name);
    }
    // A program the factory does not have, with a tuning path.
    void makeOwnProgram(CInstrument& instrument) {
        // Program 3 is used so the round trips can show that a program file loads into the
        // target's current program, not the index it was saved from; every value i / 41 differs
        // from the others.
        instrument.setProgram(3);
        for (int i = 0; i < kNumParams; ++i) {
            instrument.setParameter(i, static_cast<float>(i) / 41.0f);
        }
        instrument.setProgramName("My own sound");
        std::strcpy(instrument.programs[3].tuningPath, "");
    }

    std::string dir;
    CInstrument source{nullptr};
    CInstrument target{nullptr};
};

// The file is kChunkProgramFileSize bytes with "CcnK" at 0, "FPCh" at 8 and "TLVR" at 16. Loaded
// while target sits on program 5, it replaces program 5 byte for byte and leaves program 4 and the
// program number alone.
TEST_F(PresetFiles, ProgramRoundTripGivesTheSameRecordInTheCurrentProgram) {
    makeOwnProgram(source);
    std::string message;
    ASSERT_TRUE(source.savePresetFile(path("own.fxp").c_str(), EPresetKind::kProgram, message))
        << message;
    EXPECT_EQ(readAll(path("own.fxp")).size(), kChunkProgramFileSize);
    EXPECT_EQ(readAll(path("own.fxp")).substr(0, 4), "CcnK");
    EXPECT_EQ(readAll(path("own.fxp")).substr(8, 4), "FPCh");
    EXPECT_EQ(readAll(path("own.fxp")).substr(16, 4), "TLVR");
    target.setProgram(5);
    const std::string otherBefore = recordBytes(target.programs[4]);
    ASSERT_TRUE(target.loadPresetFile(path("own.fxp").c_str(), message)) << message;
    EXPECT_EQ(target.getProgram(), 5);
    EXPECT_EQ(recordBytes(target.programs[5]), recordBytes(source.programs[3]));
    EXPECT_EQ(recordBytes(target.programs[4]), otherBefore);
    for (int i = 0; i < kNumParams; ++i) {
        EXPECT_EQ(target.getParameter(i), source.getParameter(i)) << i;
    }
}

// The bank file also carries the selected program: target, which is on program 0, ends on source's
// program 3.
TEST_F(PresetFiles, BankRoundTripGivesTheSameBankAndSelectedProgram) {
    makeOwnProgram(source);
    std::string message;
    ASSERT_TRUE(source.savePresetFile(path("all.fxb").c_str(), EPresetKind::kBank, message));
    EXPECT_EQ(readAll(path("all.fxb")).size(), kChunkBankFileSize);
    ASSERT_TRUE(target.loadPresetFile(path("all.fxb").c_str(), message)) << message;
    EXPECT_EQ(bankBytes(target), bankBytes(source));
    EXPECT_EQ(target.getProgram(), 3);
    EXPECT_EQ(target.getParameter(kParamVolume), source.getParameter(kParamVolume));
}

// Saving over a file replaces it whole and leaves no "old.fxp.new" beside it; saving into a folder
// that does not exist fails with the path in the message.
TEST_F(PresetFiles, SavingReplacesAnOldFileAndLeavesNoTemporaryFile) {
    write("old.fxp", "old contents");
    std::string message;
    ASSERT_TRUE(source.savePresetFile(path("old.fxp").c_str(), EPresetKind::kProgram, message));
    EXPECT_EQ(readAll(path("old.fxp")).size(), kChunkProgramFileSize);
    EXPECT_NE(access(path("old.fxp.new").c_str(), F_OK), 0);
    EXPECT_FALSE(
        source.savePresetFile(path("missing/x.fxp").c_str(), EPresetKind::kProgram, message));
    EXPECT_NE(message.find(path("missing/x.fxp")), std::string::npos) << message;
}

// Host files carry no tuning path, so loading one clears the path set beforehand; values outside
// 0..1 are clamped, and the 27-character name the helper writes is cut to what the record holds.
TEST_F(PresetFiles, HostsParameterProgramLoadsValuesAndNameWithoutTuningPath) {
    std::strcpy(target.programs[0].tuningPath, "/somewhere/old.tun");
    std::vector<float> values = host_preset::rampValues(0.1f);
    values[0] = 1.5f;  // held to 1
    values[1] = -2.0f; // held to 0
    const std::string file =
        write("host.fxp", host_preset::program("A name of 27 characters...!", values));
    std::string message;
    ASSERT_TRUE(target.loadPresetFile(file.c_str(), message)) << message;
    const ProgramRecord& loaded = target.programs[0];
    EXPECT_STREQ(loaded.name, "A name of 27 characters"); // our record holds 23
    EXPECT_EQ(loaded.tuningPath[0], 0);
    EXPECT_EQ(loaded.values[0], 1.0f);
    EXPECT_EQ(loaded.values[1], 0.0f);
    EXPECT_EQ(loaded.values[20], values[20]);
    EXPECT_EQ(target.getParameter(kParamCutoffA), loaded.values[kParamCutoffA]);
}

// kNumPrograms host programs, each named and offset by its index, fill the bank in order; program
// 31 holds 5 / 100 + 0.31 at index 5, and the current program is 0 afterwards.
TEST_F(PresetFiles, HostsParameterBankLoadsEveryProgram) {
    std::vector<std::string> programs;
    for (int p = 0; p < kNumPrograms; ++p) {
        programs.push_back(host_preset::program("Program " + std::to_string(p),
                                                host_preset::rampValues(0.01f * p)));
    }
    const std::string file = write("host.fxb", host_preset::bank(programs));
    std::string message;
    ASSERT_TRUE(target.loadPresetFile(file.c_str(), message)) << message;
    EXPECT_STREQ(target.programs[0].name, "Program 0");
    EXPECT_STREQ(target.programs[31].name, "Program 31");
    EXPECT_EQ(target.programs[31].values[5], 5.0f / 100.0f + 0.31f);
    EXPECT_EQ(target.getProgram(), 0);
}

struct SRefusal {
    const char* what;
    std::string bytes;
    const char* fault;
};

// A well-formed chunk program file made from factory program 1, the base the refusal cases patch.
std::string validProgram() {
    CInstrument instrument(nullptr);
    unsigned char bytes[kChunkProgramFileSize];
    writeProgramBytes(instrument.programs[1], bytes);
    return std::string(reinterpret_cast<char*>(bytes), sizeof bytes);
}

// Overwrites bytes in place from offset at; the length of the string never changes.
std::string patched(std::string bytes, size_t at, const std::string& with) {
    return bytes.replace(at, with.size(), with);
}

// Rewrites the big-endian field at offset 4, which counts the bytes after the first 8.
std::string withSize(std::string bytes, uint32_t size) {
    std::string field;
    host_preset::put(field, size);
    return patched(bytes, 4, field);
}

std::string nanValueProgram() {
    std::vector<float> values = host_preset::rampValues(0.0f);
    values[7] = std::numeric_limits<float>::quiet_NaN();
    return host_preset::program("nan", values);
}

std::string shortBank() {
    std::vector<std::string> programs(31, host_preset::program("p", host_preset::rampValues(0)));
    return host_preset::bank(programs);
}

// Cases patch bytes at offsets 4, 8, 16, 24 and 56. "truncated" keeps 300 bytes and sets the size
// field to 292 = 300 - 8, so the field agrees with the length and only the body is short;
// "oversized body" likewise agrees with its 5 extra bytes. Every case is written to bad.fxp, so
// the bank of 31 is judged by its contents, not its extension.
TEST_F(PresetFiles, RefusedFilesNameTheFileAndTheFaultAndChangeNothing) {
    const std::string good = validProgram();
    const std::vector<SRefusal> cases = {
        {"empty", "", "not a program or bank file"},
        {"text", "hello, this is not a preset at all", "not a program or bank file"},
        {"other identifier", patched(good, 16, "ABCD"), "another plug-in"},
        {"wrong size field", withSize(good, 1000), "wrong size"},
        {"truncated", withSize(good.substr(0, 300), 292), "truncated"},
        {"oversized body", withSize(good + "extra", kChunkProgramFileSize - 8 + 5), "longer"},
        {"wrong record size", patched(good, 56, std::string("\0\0\1\0", 4)), "wrong size"},
        {"wrong value count", patched(good, 24, std::string("\0\0\0\x25", 4)), "number of"},
        {"unknown kind", patched(good, 8, "FxZZ"), "not a program or bank file"},
        {"value not a number", nanValueProgram(), "not a number"},
        {"bank of 31", shortBank(), "number of programs"},
    };
    // Program 2 is selected so a refused load that wrote into the current program or moved the
    // selection would show.
    target.setProgram(2);
    const std::string before = bankBytes(target);
    const float volume = target.getParameter(kParamVolume);
    for (const SRefusal& c : cases) {
        const std::string file = write("bad.fxp", c.bytes);
        std::string message;
        EXPECT_FALSE(target.loadPresetFile(file.c_str(), message)) << c.what;
        EXPECT_NE(message.find(file), std::string::npos) << c.what << ": " << message;
        EXPECT_NE(message.find(c.fault), std::string::npos) << c.what << ": " << message;
        EXPECT_EQ(bankBytes(target), before) << c.what;
        EXPECT_EQ(target.getProgram(), 2) << c.what;
        EXPECT_EQ(target.getParameter(kParamVolume), volume) << c.what;
    }
}

TEST_F(PresetFiles, AHugeFileIsRefusedFromItsSizeAlone) {
    // Sparse: 100 MB on paper, nothing on disk; only its size can give the message.
    const std::string file = write("huge.fxb", "CcnK");
    ASSERT_EQ(truncate(file.c_str(), 100LL * 1024 * 1024), 0);
    std::string message;
    EXPECT_FALSE(target.loadPresetFile(file.c_str(), message));
    EXPECT_NE(message.find("too large"), std::string::npos) << message;
    // A path that does not exist and a folder both fail; only the missing path's message is
    // checked.
    EXPECT_FALSE(target.loadPresetFile(path("absent.fxp").c_str(), message));
    EXPECT_NE(message.find("cannot be opened"), std::string::npos) << message;
    EXPECT_FALSE(target.loadPresetFile(dir.c_str(), message)) << "a folder";
}

TEST_F(PresetFiles, MissingTuningFilePlaysStandardTuningAndKeepsThePath) {
    // No desktop: nothing could ask for the file, whatever the load path does with one.
    const std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    // Both display variables are cleared for this test; only DISPLAY is put back at the end, and
    // only if it was set.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    // The saved path points nowhere; after the load the instrument plays standard tuning, still
    // keeps the path in the program, and the tuning map's message names the file.
    std::strcpy(source.programs[0].tuningPath, "/nowhere/gone.tun");
    std::string message;
    ASSERT_TRUE(source.savePresetFile(path("tuned.fxp").c_str(), EPresetKind::kProgram, message));
    ASSERT_TRUE(target.loadPresetFile(path("tuned.fxp").c_str(), message)) << message;
    EXPECT_STREQ(target.getTuningName(), "standard");
    EXPECT_STREQ(target.programs[0].tuningPath, "/nowhere/gone.tun");
    EXPECT_NE(std::string(target.tuningMap.getMessage()).find("gone.tun"), std::string::npos)
        << target.tuningMap.getMessage();
    if (!display.empty()) {
        setenv("DISPLAY", display.c_str(), 1);
    }
}

// The kind comes from the extension in any letter case and is written to kind only on success; a
// bare "fxp" with no dot, another extension or nullptr gives false.
TEST(PresetKind, FollowsTheExtensionInAnyCase) {
    EPresetKind kind = EPresetKind::kProgram;
    EXPECT_TRUE(presetKindOfPath("/a/b.FXB", kind));
    EXPECT_EQ(kind, EPresetKind::kBank);
    EXPECT_TRUE(presetKindOfPath("b.fxp", kind));
    EXPECT_EQ(kind, EPresetKind::kProgram);
    EXPECT_FALSE(presetKindOfPath("b.tun", kind));
    EXPECT_FALSE(presetKindOfPath("fxp", kind));
    EXPECT_FALSE(presetKindOfPath(nullptr, kind));
}

} // namespace
