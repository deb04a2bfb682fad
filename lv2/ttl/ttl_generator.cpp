// Writes the Turtle of the LV2 bundle from the instrument itself: the port names, defaults
// and switch values come from an instance, as a host sees them, so they cannot drift from the
// code. Usage: talvir-lv2-ttl OUTPUT_DIR BINARY_NAME MINOR MICRO
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/entry/plugin_entry.h"
#include "instrument/parameter_texts.h"
#include "instrument/parameters.h"
#include "lv2/lv2_plugin.h"
#include "lv2/lv2_uris.h"

namespace {

constexpr int kNumFactoryPresets = 8; // programs 0 to 7
constexpr int kInitProgram = 8;       // the first program after them holds Init

intptr_t versionOnly(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
    return opcode == audioMasterVersion ? 2400 : 0;
}

struct SScalePoint {
    float value;
    std::string label;
};

struct SControl {
    std::string name;
    std::string symbol;
    float initValue;
    std::vector<SScalePoint> points;
};

std::string text(AEffect* e, int32_t opcode, int32_t index) {
    char buffer[256] = {};
    e->dispatcher(e, opcode, index, 0, buffer, 0.0f);
    return buffer;
}

std::string trimmed(const std::string& s) {
    const size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos) {
        return "";
    }
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// A Turtle decimal that reads back as exactly this float.
std::string decimal(float value) {
    char buffer[64];
    for (int digits = 1; digits < 40; ++digits) {
        std::snprintf(buffer, sizeof buffer, "%.*f", digits, static_cast<double>(value));
        if (static_cast<float>(std::strtod(buffer, nullptr)) == value) {
            break;
        }
    }
    return buffer;
}

std::string quoted(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    return out + "\"";
}

std::string symbolFor(const std::string& name, const std::vector<SControl>& taken) {
    std::string symbol;
    for (char c : name) {
        if (std::isalnum(static_cast<unsigned char>(c))) {
            symbol += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        } else if (!symbol.empty() && symbol.back() != '_') {
            symbol += '_';
        }
    }
    while (!symbol.empty() && symbol.back() == '_') {
        symbol.pop_back();
    }
    if (symbol.empty() || std::isdigit(static_cast<unsigned char>(symbol[0]))) {
        symbol = "p_" + symbol;
    }
    std::string unique = symbol;
    for (int n = 2;; ++n) {
        bool used = false;
        for (const SControl& c : taken) {
            used = used || c.symbol == unique;
        }
        if (!used) {
            return unique;
        }
        unique = symbol + "_" + std::to_string(n);
    }
}

// The smallest value at or above `from` whose step (as `step` reads it) is `wanted`.
template <typename F> float firstValueOf(float from, int wanted, F step) {
    float v = from;
    while (v < 1.0f && step(v) < wanted) {
        v = std::nextafter(v, 2.0f);
    }
    return v;
}

// The labelled values of a switch (its settings) or other stepped parameter; empty for
// continuous ones.
std::vector<SScalePoint> scalePoints(AEffect* e, int index) {
    std::vector<SScalePoint> points;
    auto displayed = [&](float v) {
        e->setParameter(e, index, v);
        return trimmed(text(e, effGetParamDisplay, index));
    };
    for (int step = 0; step <= switchStepCount(index) && switchStepCount(index) > 0; ++step) {
        points.push_back({switchStepValue(index, step), switchStepText(index, step)});
    }
    switch (index) {
    case kParamPolyphony:
        for (int n = 1; n <= 8; ++n) {
            const float v = firstValueOf(static_cast<float>(n - 1) / 7.0f, n, voiceLimitFor);
            points.push_back({v, displayed(v)});
        }
        break;
    case kParamFilterOrder:
        for (int n = 1; n <= 30; ++n) {
            const float v = firstValueOf(static_cast<float>(n - 1) / 29.0f, n, filterOrderFor);
            points.push_back({v, displayed(v)});
        }
        break;
    case kParamBodyType1:
    case kParamBodyType2:
        for (int code = 0; code < kNumBodyCodes - 1; ++code) {
            const float v = quantizedBodyValue(static_cast<float>(code) / 12.0f);
            points.push_back({v, displayed(v)});
        }
        break;
    default:
        break;
    }
    return points;
}

bool writeFile(const std::string& path, const std::string& content) {
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f) {
        std::fprintf(stderr, "talvir-lv2-ttl: cannot write %s\n", path.c_str());
        return false;
    }
    const bool ok = std::fwrite(content.data(), 1, content.size(), f) == content.size();
    return std::fclose(f) == 0 && ok;
}

const char* kPrefixes = "@prefix atom: <http://lv2plug.in/ns/ext/atom#> .\n"
                        "@prefix bufsz: <http://lv2plug.in/ns/ext/buf-size#> .\n"
                        "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
                        "@prefix foaf: <http://xmlns.com/foaf/0.1/> .\n"
                        "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                        "@prefix midi: <http://lv2plug.in/ns/ext/midi#> .\n"
                        "@prefix opts: <http://lv2plug.in/ns/ext/options#> .\n"
                        "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                        "@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
                        "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
                        "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
                        "@prefix ui: <http://lv2plug.in/ns/extensions/ui#> .\n"
                        "@prefix urid: <http://lv2plug.in/ns/ext/urid#> .\n\n";

std::string audioPort(uint32_t index, bool input, const char* symbol, const char* name) {
    return std::string("    [\n        a lv2:AudioPort , ") +
           (input ? "lv2:InputPort" : "lv2:OutputPort") + " ;\n        lv2:index " +
           std::to_string(index) + " ;\n        lv2:symbol \"" + symbol +
           "\" ;\n        lv2:name \"" + name + "\"\n    ]";
}

std::string controlPort(int index, const SControl& c) {
    std::string s = "    [\n        a lv2:ControlPort , lv2:InputPort ;\n        lv2:index " +
                    std::to_string(index) + " ;\n        lv2:symbol \"" + c.symbol +
                    "\" ;\n        lv2:name " + quoted(c.name) + " ;\n        lv2:default " +
                    decimal(c.initValue) + " ;\n        lv2:minimum 0.0 ;\n        lv2:maximum 1.0";
    if (!c.points.empty()) {
        s += " ;\n        lv2:portProperty lv2:enumeration ;\n        lv2:scalePoint";
        for (size_t i = 0; i < c.points.size(); ++i) {
            s += std::string(i ? " ,\n            " : " ") + "[ rdfs:label " +
                 quoted(c.points[i].label) + " ; rdf:value " + decimal(c.points[i].value) + " ]";
        }
    }
    return s + "\n    ]";
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: talvir-lv2-ttl OUTPUT_DIR BINARY_NAME MINOR MICRO\n");
        return 2;
    }
    const std::string dir = argv[1];
    const std::string binary = argv[2];
    AEffect* e = createPluginInstance(versionOnly);
    if (!e) {
        std::fprintf(stderr, "talvir-lv2-ttl: no instance\n");
        return 1;
    }
    e->dispatcher(e, effSetProgram, 0, kInitProgram, nullptr, 0.0f);
    std::vector<SControl> controls;
    for (int k = 0; k < kNumParams; ++k) {
        SControl c;
        c.name = text(e, effGetParamName, k);
        c.symbol = symbolFor(c.name, controls);
        c.initValue = switchSettingValue(k, e->getParameter(e, k));
        controls.push_back(c);
    }
    for (int k = 0; k < kNumParams; ++k) {
        controls[static_cast<size_t>(k)].points = scalePoints(e, k);
    }

    const std::string uri = "<" TALVIR_LV2_URI ">";
    const std::string ui = "<" TALVIR_LV2_UI_URI ">";
    std::string presets = kPrefixes;
    std::string manifest = kPrefixes;
    manifest += uri + "\n    a lv2:Plugin ;\n    lv2:binary <" + binary +
                "> ;\n    rdfs:seeAlso <talvir.ttl> .\n\n";
    manifest += ui + "\n    a ui:X11UI ;\n    ui:binary <" + binary +
                "> ;\n    rdfs:seeAlso <talvir.ttl> .\n";
    for (int p = 0; p < kNumFactoryPresets; ++p) {
        e->dispatcher(e, effSetProgram, 0, p, nullptr, 0.0f);
        const std::string name = text(e, effGetProgramName, 0);
        const std::string preset = "<" TALVIR_LV2_NS "preset" + std::to_string(p) + ">";
        manifest += "\n" + preset + "\n    a pset:Preset ;\n    lv2:appliesTo " + uri +
                    " ;\n    rdfs:label " + quoted(name) + " ;\n    rdfs:seeAlso <presets.ttl> .\n";
        presets += preset + "\n    a pset:Preset ;\n    lv2:appliesTo " + uri +
                   " ;\n    rdfs:label " + quoted(name) + " ;\n    lv2:port";
        for (int k = 0; k < kNumParams; ++k) {
            presets += std::string(k ? " ,\n        " : " ") + "[ lv2:symbol \"" +
                       controls[static_cast<size_t>(k)].symbol + "\" ; pset:value " +
                       decimal(switchSettingValue(k, e->getParameter(e, k))) + " ]";
        }
        presets += " .\n\n";
    }
    e->dispatcher(e, effClose, 0, 0, nullptr, 0.0f);

    std::string plugin = kPrefixes;
    plugin += uri + "\n    a lv2:Plugin , lv2:InstrumentPlugin , doap:Project ;\n" +
              "    doap:name \"Talvir\" ;\n" +
              "    rdfs:comment \"Talvir Comb Filter: a polyphonic resonator played by MIDI, "
              "ringing with its stereo audio input.\" ;\n" +
              "    doap:license <http://www.talvir.example/license> ;\n" +
              "    doap:maintainer [\n        foaf:name \"Talvir\" ;\n" +
              "        foaf:homepage <http://www.talvir.example/>\n    ] ;\n" +
              "    lv2:minorVersion " + argv[3] + " ;\n    lv2:microVersion " + argv[4] + " ;\n" +
              "    lv2:requiredFeature urid:map ;\n" +
              "    lv2:optionalFeature lv2:hardRTCapable , bufsz:boundedBlockLength , "
              "opts:options ;\n" +
              "    opts:supportedOption bufsz:maxBlockLength ;\n" +
              "    lv2:extensionData state:interface ;\n" + "    ui:ui " + ui + " ;\n" +
              "    lv2:port\n";
    for (int k = 0; k < kNumParams; ++k) {
        plugin += controlPort(k, controls[static_cast<size_t>(k)]) + " ,\n";
    }
    plugin += audioPort(kPortAudioInLeft, true, "in_l", "Excitation L") + " ,\n";
    plugin += audioPort(kPortAudioInRight, true, "in_r", "Excitation R") + " ,\n";
    plugin += audioPort(kPortAudioOutLeft, false, "out_l", "Output L") + " ,\n";
    plugin += audioPort(kPortAudioOutRight, false, "out_r", "Output R") + " ,\n";
    plugin += "    [\n        a atom:AtomPort , lv2:InputPort ;\n        lv2:index " +
              std::to_string(kPortMidiIn) +
              " ;\n        lv2:symbol \"midi_in\" ;\n        lv2:name \"MIDI In\" ;\n" +
              "        atom:bufferType atom:Sequence ;\n        atom:supports midi:MidiEvent ;\n" +
              "        lv2:designation lv2:control\n    ] .\n\n";
    plugin += ui + "\n    a ui:X11UI ;\n" +
              "    lv2:requiredFeature ui:parent , <http://lv2plug.in/ns/ext/instance-access> ;\n" +
              "    lv2:optionalFeature ui:resize , ui:touch , ui:idleInterface , opts:options ;\n" +
              "    lv2:extensionData ui:idleInterface ;\n" +
              "    opts:supportedOption ui:scaleFactor .\n";

    return writeFile(dir + "/manifest.ttl", manifest) && writeFile(dir + "/talvir.ttl", plugin) &&
                   writeFile(dir + "/presets.ttl", presets)
               ? 0
               : 1;
}
