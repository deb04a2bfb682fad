/*
 * Checks the WAV reader and writer against libsndfile, both ways, for 32-bit float, 16-bit PCM and
 * 24-bit PCM. CWavWriter writes twelve chosen samples as stereo and libsndfile reads them back.
 * libsndfile writes the in-range samples as mono and readAudioFile reads them back. expected gives
 * the value each format should keep, and one PCM step is the tolerance. A third test expects
 * readAudioFile to refuse a header-only file and a missing one.
 */
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/talvir-host/wav_file.h"

// The hand-written WAV files against libsndfile: it reads what we write, and we read what it
// writes, sample for sample.
namespace {

std::string tempPath(const char* name) {
    return std::string(::testing::TempDir()) + "talvir_plain_" + name;
}

// Values that matter: silence, the ends of full scale, beyond it, a tiny one and a NaN.
const std::vector<float> kSamples = {0.0f,  0.5f,  -0.5f, 1.0f,   -1.0f, 1.5f,
                                     -1.5f, 1e-6f, 0.25f, -0.75f, NAN,   0.125f};

struct CCase {
    CWavWriter::EFormat format;
    int sndfileFormat;
    // The step size is also the comparison tolerance, so float samples must match exactly.
    double step; // one PCM step, 0 for float
};
const CCase kCases[] = {
    {CWavWriter::EFormat::kFloat32, SF_FORMAT_FLOAT, 0.0},
    {CWavWriter::EFormat::kPcm16, SF_FORMAT_PCM_16, 1.0 / 32768.0},
    {CWavWriter::EFormat::kPcm24, SF_FORMAT_PCM_24, 1.0 / 8388608.0},
};

// What a sample becomes in the format: floats unchanged, PCM clipped to full scale, NaN
// written as silence.
double expected(float x, const CCase& c) {
    // PCM's top code is one step below full scale, so the upper clip is 1 − step. In 16-bit, 1.5
    // becomes 32767/32768 and −1.5 becomes −1.
    if (c.step == 0.0) {
        return x;
    }
    if (std::isnan(x)) {
        return 0.0;
    }
    return std::fmax(-1.0, std::fmin(1.0 - c.step, double(x)));
}

TEST(PlainWav, LibsndfileReadsWhatWeWrite) {
    for (const CCase& c : kCases) {
        const std::string path = tempPath("written.wav");
        std::string error;
        CWavWriter writer;
        ASSERT_TRUE(writer.open(path, 48000, 2, c.format, error)) << error;
        // 12 samples over 2 channels are 6 frames.
        ASSERT_TRUE(writer.write(kSamples.data(), int64_t(kSamples.size() / 2), error));
        ASSERT_TRUE(writer.close(error)) << error;

        SF_INFO info{};
        SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
        ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
        EXPECT_EQ(info.samplerate, 48000);
        EXPECT_EQ(info.channels, 2);
        EXPECT_EQ(info.frames, sf_count_t(kSamples.size() / 2));
        EXPECT_EQ(info.format, SF_FORMAT_WAV | c.sndfileFormat);
        std::vector<double> read(kSamples.size());
        EXPECT_EQ(sf_read_double(file, read.data(), sf_count_t(read.size())),
                  sf_count_t(read.size()));
        sf_close(file);
        for (size_t i = 0; i < kSamples.size(); ++i) {
            // A NaN is never equal to itself, so in float a NaN is checked with isnan.
            if (c.step == 0.0 && std::isnan(kSamples[i])) {
                EXPECT_TRUE(std::isnan(read[i]));
            } else {
                EXPECT_NEAR(read[i], expected(kSamples[i], c), c.step) << "sample " << i;
            }
        }
        std::remove(path.c_str());
    }
}

TEST(PlainWav, WeReadWhatLibsndfileWrites) {
    std::vector<float> samples;
    for (float x : kSamples) {
        // Only samples within full scale and not NaN go to libsndfile, so the results do not
        // depend on how libsndfile clips or converts NaN.
        if (!std::isnan(x) && std::fabs(x) <= 1.0f) {
            samples.push_back(x);
        }
    }
    for (const CCase& c : kCases) {
        const std::string path = tempPath("sndfile.wav");
        SF_INFO info{};
        info.samplerate = 44100;
        info.channels = 1;
        info.format = SF_FORMAT_WAV | c.sndfileFormat;
        SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
        ASSERT_NE(file, nullptr);
        // With clipping on, libsndfile clips floats at full scale on conversion to PCM, so 1.0
        // becomes the top code rather than wrapping round.
        sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
        sf_write_float(file, samples.data(), sf_count_t(samples.size()));
        sf_close(file);

        CAudioBuffer audio;
        std::string error;
        ASSERT_TRUE(readAudioFile(path, audio, error)) << error;
        EXPECT_EQ(audio.sampleRate, 44100);
        EXPECT_EQ(audio.channels, 1);
        ASSERT_EQ(audio.samples.size(), samples.size());
        for (size_t i = 0; i < samples.size(); ++i) {
            EXPECT_NEAR(audio.samples[i], expected(samples[i], c), c.step) << "sample " << i;
        }
        std::remove(path.c_str());
    }
}

TEST(PlainWav, RefusesWhatItCannotRead) {
    const std::string path = tempPath("not.wav");
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    // A WAV header with no chunks after it.
    const char header[12] = {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'};
    std::fwrite(header, 1, sizeof header, file);
    std::fclose(file);
    CAudioBuffer audio;
    std::string error;
    EXPECT_FALSE(readAudioFile(path, audio, error));
    EXPECT_FALSE(error.empty());
    // A file that does not exist is refused as well.
    EXPECT_FALSE(readAudioFile(tempPath("missing.wav"), audio, error));
    std::remove(path.c_str());
}

} // namespace
