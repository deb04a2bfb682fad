#include "tools/talvir-host/wav_file.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

// WAV files read and written by hand, for builds without libsndfile (the Windows build): the
// plain RIFF layout with a "fmt " and a "data" chunk, little-endian. Reads 16-, 24- and 32-bit
// PCM and 32-bit float; other chunks are skipped.

namespace {

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xfffe;

uint32_t little(const unsigned char* p, int bytes) {
    uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) {
        value = (value << 8) | p[i];
    }
    return value;
}

void putLittle(unsigned char* p, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        p[i] = static_cast<unsigned char>(value >> (8 * i));
    }
}

float sampleAt(const unsigned char* p, uint16_t format, int bits) {
    if (format == kFormatFloat) {
        float value;
        std::memcpy(&value, p, sizeof value);
        return value;
    }
    const int bytes = bits / 8;
    const uint32_t raw = little(p, bytes);
    // Sign-extend from the sample's width, then scale full scale to 1.0.
    const int shift = 32 - bits;
    const int32_t value = static_cast<int32_t>(raw << shift) >> shift;
    return static_cast<float>(static_cast<double>(value) / static_cast<double>(1u << (bits - 1)));
}

struct CFileCloser {
    void operator()(FILE* f) const {
        if (f) {
            std::fclose(f);
        }
    }
};

} // namespace

bool readAudioFile(const std::string& path, CAudioBuffer& audio, std::string& error,
                   int64_t maxFrames) {
    std::unique_ptr<FILE, CFileCloser> file(std::fopen(path.c_str(), "rb"));
    unsigned char header[12];
    if (!file || std::fread(header, 1, sizeof header, file.get()) != sizeof header ||
        std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 8, "WAVE", 4) != 0) {
        error = "cannot read audio file " + path + " (this build reads WAV files only)";
        return false;
    }
    uint16_t format = 0, channels = 0, bits = 0;
    uint32_t rate = 0;
    for (;;) {
        unsigned char chunk[8];
        if (std::fread(chunk, 1, sizeof chunk, file.get()) != sizeof chunk) {
            error = "no audio data in " + path;
            return false;
        }
        const uint32_t size = little(chunk + 4, 4);
        if (std::memcmp(chunk, "fmt ", 4) == 0 && size >= 16) {
            std::vector<unsigned char> fmt(size);
            if (std::fread(fmt.data(), 1, size, file.get()) != size) {
                break;
            }
            format = static_cast<uint16_t>(little(fmt.data(), 2));
            channels = static_cast<uint16_t>(little(fmt.data() + 2, 2));
            rate = little(fmt.data() + 4, 4);
            bits = static_cast<uint16_t>(little(fmt.data() + 14, 2));
            if (format == kFormatExtensible && size >= 26) {
                format = static_cast<uint16_t>(little(fmt.data() + 24, 2));
            }
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            const bool pcm = format == kFormatPcm && (bits == 16 || bits == 24 || bits == 32);
            const bool floats = format == kFormatFloat && bits == 32;
            if (channels == 0 || rate == 0 || rate > 0x7fffffff || !(pcm || floats)) {
                error = "unsupported audio file " + path +
                        " (16-, 24- or 32-bit PCM or 32-bit float WAV only)";
                return false;
            }
            const uint32_t frameBytes = uint32_t(channels) * (bits / 8u);
            const int64_t frames = size / frameBytes;
            if (frames > maxFrames) {
                error = "unsupported audio file " + path + " (too long)";
                return false;
            }
            std::vector<unsigned char> data(static_cast<size_t>(frames) * frameBytes);
            const size_t got = std::fread(data.data(), 1, data.size(), file.get());
            audio.sampleRate = static_cast<int>(rate);
            audio.channels = channels;
            audio.samples.resize(got / (bits / 8u));
            for (size_t i = 0; i < audio.samples.size(); ++i) {
                audio.samples[i] = sampleAt(data.data() + i * (bits / 8u), format, bits);
            }
            audio.samples.resize(audio.samples.size() - audio.samples.size() % channels);
            return true;
        } else if (std::fseek(file.get(), long(size + (size & 1)), SEEK_CUR) != 0) {
            break;
        }
    }
    error = "cannot read the samples of " + path;
    return false;
}

CWavWriter::~CWavWriter() {
    std::string ignored;
    close(ignored);
}

bool CWavWriter::open(const std::string& path, int sampleRate, int channels, EFormat format,
                      std::string& error) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        error = "cannot write " + path;
        return false;
    }
    file_ = file;
    format_ = format;
    channels_ = channels;
    dataBytes_ = 0;
    const int bytes = format == EFormat::kPcm16 ? 2 : format == EFormat::kPcm24 ? 3 : 4;
    unsigned char header[44] = {};
    std::memcpy(header, "RIFF", 4);
    std::memcpy(header + 8, "WAVEfmt ", 8);
    putLittle(header + 16, 16, 4);
    putLittle(header + 20, format == EFormat::kFloat32 ? kFormatFloat : kFormatPcm, 2);
    putLittle(header + 22, uint32_t(channels), 2);
    putLittle(header + 24, uint32_t(sampleRate), 4);
    putLittle(header + 28, uint32_t(sampleRate * channels * bytes), 4);
    putLittle(header + 32, uint32_t(channels * bytes), 2);
    putLittle(header + 34, uint32_t(bytes * 8), 2);
    std::memcpy(header + 36, "data", 4);
    if (std::fwrite(header, 1, sizeof header, file) != sizeof header) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

bool CWavWriter::write(const float* interleaved, int64_t frames, std::string& error) {
    FILE* file = static_cast<FILE*>(file_);
    if (file == nullptr) {
        error = "no output file open";
        return false;
    }
    const int64_t count = frames * channels_;
    const int bytes = format_ == EFormat::kPcm16 ? 2 : format_ == EFormat::kPcm24 ? 3 : 4;
    std::vector<unsigned char> out(static_cast<size_t>(count) * size_t(bytes));
    for (int64_t i = 0; i < count; ++i) {
        unsigned char* p = out.data() + i * bytes;
        const float x = interleaved[i];
        if (format_ == EFormat::kFloat32) {
            std::memcpy(p, &x, sizeof x);
            continue;
        }
        // PCM output is clipped at full scale rather than wrapped.
        const double full = format_ == EFormat::kPcm16 ? 32767.0 : 8388607.0;
        const double scaled =
            std::isnan(x) ? 0.0 : std::fmax(-full - 1.0, std::fmin(full, x * full));
        putLittle(p, static_cast<uint32_t>(static_cast<int32_t>(std::lrint(scaled))), bytes);
    }
    if (std::fwrite(out.data(), 1, out.size(), file) != out.size()) {
        error = "writing the output failed";
        return false;
    }
    dataBytes_ += out.size();
    return true;
}

bool CWavWriter::close(std::string& error) {
    FILE* file = static_cast<FILE*>(file_);
    if (file == nullptr) {
        return true;
    }
    file_ = nullptr;
    // The sizes are known only now.
    unsigned char size[4];
    bool ok = dataBytes_ <= 0xffffffffu - 36;
    putLittle(size, uint32_t(36 + dataBytes_), 4);
    ok = ok && std::fseek(file, 4, SEEK_SET) == 0 && std::fwrite(size, 1, 4, file) == 4;
    putLittle(size, uint32_t(dataBytes_), 4);
    ok = ok && std::fseek(file, 40, SEEK_SET) == 0 && std::fwrite(size, 1, 4, file) == 4;
    ok = std::fclose(file) == 0 && ok;
    if (!ok) {
        error = "closing the output failed";
    }
    return ok;
}
