#include "tests/tuning/hostile_tuning_files.h"
#include "tests/tuning/test_support.h"
#include "tuning/bounded_file_reader.h"
#include "tuning/tun_line_reader.h"
#include "tuning/tuning_map.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {
struct SHostileValue {
    const char* what;
    const char* bytes;
    int note;
    double cents;
    double baseFrequency;
};

constexpr double kStandardBase = 8.175798915643707;

const SHostileValue kHostileValues[] = {
    {"nan base", "[exact tuning]\nbasefreq=nan\n", 0, 0, kStandardBase},
    {"infinite base", "[exact tuning]\nbasefreq=inf\n", 0, 0, kStandardBase},
    {"overflowing base", "[exact tuning]\nbasefreq=1e999\n", 0, 0, kStandardBase},
    {"zero base", "[exact tuning]\nbasefreq=0\n", 0, 0, kStandardBase},
    {"negative base", "[exact tuning]\nbasefreq=-440\n", 0, 0, kStandardBase},
    {"text base", "[exact tuning]\nbasefreq=a4\n", 0, 0, kStandardBase},
    {"tiny base is kept", "[exact tuning]\nbasefreq=1e-300\n", 0, 0, 1e-300},
    {"nan cents", "[exact tuning]\nnote 127=12700\nnote 3=nan\n", 3, 300, kStandardBase},
    {"infinite cents", "[exact tuning]\nnote 127=12700\nnote 3=-infinity\n", 3, 300, kStandardBase},
    {"overflowing cents", "[exact tuning]\nnote 127=12700\nnote 3=1e400\n", 3, 300, kStandardBase},
    {"huge exact cents are held", "[exact tuning]\nnote 127=12700\nnote 3=-1e300\n", 3,
     -2147483647.0, kStandardBase},
    {"overflowing whole cents saturate", "[tuning]\nnote 3=99999999999999999999999\n", 3,
     2147483647.0, kStandardBase},
    {"underflowing whole cents saturate", "[tuning]\nnote 3=-99999999999999999999999\n", 3,
     -2147483648.0, kStandardBase},
    {"overflowing note number", "[tuning]\nnote 4294967299=5\nnote -4294967295=5\n", 3, 300,
     kStandardBase},
};

class CTunReaderHostile : public CTempDirTest,
                          public ::testing::WithParamInterface<SHostileValue> {};
} // namespace

TEST_P(CTunReaderHostile, KeepsEveryPitchUsable) {
    const SHostileValue& c = GetParam();
    CTuningMap map;
    ASSERT_TRUE(map.loadFile(writeFile("h.tun", c.bytes).c_str())) << map.getMessage();
    EXPECT_DOUBLE_EQ(map.cents[c.note], c.cents);
    EXPECT_DOUBLE_EQ(map.baseFrequency, c.baseFrequency);
    for (int n = 0; n < CTuningMap::kNumNotes; ++n) {
        const double f = map.frequency(n);
        ASSERT_TRUE(std::isfinite(f) && f > 0.0) << n << ": " << f;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, CTunReaderHostile, ::testing::ValuesIn(kHostileValues),
                         SCaseName());

using CTunReaderLarge = CTempDirTest;

// The repetition of huge periods stays finite.
TEST_F(CTunReaderLarge, RepeatedHugePeriodStaysFinite) {
    CTuningMap map;
    ASSERT_TRUE(
        map.loadFile(writeFile("p.tun", "[exact tuning]\nnote 0=1e308\nnote 1=1e308\n").c_str()));
    for (int n = 0; n < CTuningMap::kNumNotes; ++n) {
        ASSERT_TRUE(std::isfinite(map.cents[n])) << n;
        ASSERT_EQ(map.frequency(n), CTuningMap::kMaxFrequency) << n;
    }
}

// A file up to the size limit streams through with the last value winning and line numbers
// counting; one byte more, or a file of gigabytes, is refused at once as unopenable.
TEST_F(CTunReaderLarge, FilesUpToTheLimitAreReadLargerOnesAreRefused) {
    const std::string path = dir + "/huge.tun";
    const std::string head = "[exact tuning]\nnote 127=12700\n";
    const std::string chunk = "; filler line of a large file\r\nnote 5=512.5\r\n";
    const std::string tail = "note 5=499.25\nbroken\n";
    const long long limit = CTunLineReader::kMaxFileSize;
    const long long chunks =
        (limit - static_cast<long long>(head.size() + tail.size())) / chunk.size();
    std::string text = head;
    for (long long i = 0; i < chunks; ++i) {
        text += chunk;
    }
    text += tail;
    text += std::string(static_cast<size_t>(limit) - text.size(), '\n');
    ASSERT_EQ(static_cast<long long>(text.size()), limit);
    writeFile("huge.tun", text);

    CTuningMap map;
    EXPECT_FALSE(map.loadFile(path.c_str()));
    EXPECT_EQ(std::string(map.getMessage()),
              "Syntax error: '=' missing! (line " + std::to_string(2 * chunks + 4) + ")");
    EXPECT_DOUBLE_EQ(map.cents[5], 499.25);

    const std::string opening = "Error opening the file  '" + path + "'";
    writeFile("huge.tun", text + "\n");
    EXPECT_FALSE(map.loadFile(path.c_str()));
    EXPECT_EQ(std::string(map.getMessage()), opening);
    EXPECT_DOUBLE_EQ(map.cents[5], 500.0);

    ASSERT_EQ(truncate(path.c_str(), 2LL << 30), 0); // sparse: takes no room on disk
    EXPECT_FALSE(map.loadFile(path.c_str()));
    EXPECT_EQ(std::string(map.getMessage()), opening);
}

// The one way a tuning path is looked at: only a regular file within the limit opens, and
// nothing else is ever opened in a way that could wait (a pipe without a writer would hang a
// blocking open).
TEST(CBoundedFileReaderPaths, OnlyRegularFilesWithinTheLimitOpen) {
    CHostileTuningFiles files;
    EXPECT_TRUE(CBoundedFileReader::canOpen(files.located.c_str()));
    EXPECT_TRUE(CBoundedFileReader::canOpen((files.dir + "/garbage.tun").c_str()));
    EXPECT_FALSE(CBoundedFileReader::canOpen(nullptr));
    for (const char* refused : {"/moved/away.tun", "/folder.tun", "/fifo.tun", "/large.tun"}) {
        EXPECT_FALSE(CBoundedFileReader::canOpen((files.dir + refused).c_str())) << refused;
    }
    EXPECT_FALSE(CBoundedFileReader::canOpen("/dev/zero"));
    EXPECT_FALSE(CBoundedFileReader::canOpen("/dev/null"));
}
