#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "instrument/parameters.h"

// Program and bank files of the parameter kind, laid out byte by byte as VST 2 hosts write
// them for a plug-in without program chunks: big-endian header, 28-character name, values.
namespace host_preset {

inline void put(std::string& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out += static_cast<char>((v >> shift) & 0xFF);
    }
}
inline void put(std::string& out, const char* four) {
    out.append(four, 4);
}
inline void putFloat(std::string& out, float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    put(out, bits);
}

// One 'FxCk' program: 56 header bytes and the values.
inline std::string program(const std::string& name, const std::vector<float>& values,
                           const char* id = "TLVR") {
    std::string body;
    put(body, "FxCk");
    put(body, 1u);
    put(body, id);
    put(body, 1u);
    put(body, static_cast<uint32_t>(values.size()));
    std::string field(28, '\0');
    field.replace(0, std::min<size_t>(name.size(), 27), name.substr(0, 27));
    body += field;
    for (float v : values) {
        putFloat(body, v);
    }
    std::string out;
    put(out, "CcnK");
    put(out, static_cast<uint32_t>(body.size()));
    return out + body;
}

// An 'FxBk' bank of whole program files after 128 reserved bytes.
inline std::string bank(const std::vector<std::string>& programs) {
    std::string body;
    put(body, "FxBk");
    put(body, 1u);
    put(body, "TLVR");
    put(body, 1u);
    put(body, static_cast<uint32_t>(programs.size()));
    body += std::string(128, '\0');
    for (const std::string& p : programs) {
        body += p;
    }
    std::string out;
    put(out, "CcnK");
    put(out, static_cast<uint32_t>(body.size()));
    return out + body;
}

// The values i / 100 + offset, one per parameter.
inline std::vector<float> rampValues(float offset) {
    std::vector<float> values;
    for (int i = 0; i < kNumParams; ++i) {
        values.push_back(static_cast<float>(i) / 100.0f + offset);
    }
    return values;
}

} // namespace host_preset
