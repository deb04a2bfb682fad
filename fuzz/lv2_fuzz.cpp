// Drives one LV2 instance per input as a hostile LV2 host would: with or without features,
// ports connected, disconnected and written with any bit pattern, atom sequences with events
// of any time, type and size (sizes that run past the sequence included), runs of any length
// with NaN, infinite, huge or denormal input, activation in any order, and state saved and
// restored with missing, foreign, truncated or garbage properties. Stops on the first
// non-finite output sample or one beyond the output limit; the sanitizers stop it on any memory
// error or undefined behaviour.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "fuzz/restore_paths.h"
#include "instrument/output_bound.h"
#include "lv2/atom/util.h"
#include "lv2/buf-size/buf-size.h"
#include "lv2/lv2_plugin.h"
#include "lv2/lv2_uris.h"
#include "lv2/midi/midi.h"
#include "lv2/options/options.h"
#include "lv2/state/state.h"

extern "C" const LV2_Descriptor* lv2_descriptor(uint32_t index);

namespace {

constexpr uint32_t kMaxFrames = 2048;
constexpr size_t kSequenceBytes = 4096;

class CBytes {
public:
    CBytes(const uint8_t* data, size_t size) : data(data), size(size) {}
    bool empty() const { return at >= size; }
    uint8_t byte() { return at < size ? data[at++] : 0; }
    uint32_t u32() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            v |= static_cast<uint32_t>(byte()) << (8 * i);
        }
        return v;
    }
    float anyFloat() {
        const uint32_t bits = u32();
        float v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    float sample() {
        switch (byte() % 6) {
        case 0:
            return NAN;
        case 1:
            return INFINITY;
        case 2:
            return 1e30f;
        case 3:
            return 1e-40f;
        default:
            return (static_cast<float>(byte()) - 128.0f) / 64.0f;
        }
    }

private:
    const uint8_t* data;
    size_t size;
    size_t at = 0;
};

struct SHost {
    std::vector<std::string> uris;
    LV2_URID map(const char* uri) {
        for (size_t i = 0; i < uris.size(); ++i) {
            if (uris[i] == uri) {
                return static_cast<LV2_URID>(i + 1);
            }
        }
        uris.emplace_back(uri);
        return static_cast<LV2_URID>(uris.size());
    }
    std::map<uint32_t, std::pair<uint32_t, std::vector<uint8_t>>> state;
};

LV2_URID mapUri(LV2_URID_Map_Handle handle, const char* uri) {
    return static_cast<SHost*>(handle)->map(uri);
}

LV2_State_Status storeProperty(LV2_State_Handle handle, uint32_t key, const void* value,
                               size_t size, uint32_t type, uint32_t) {
    const auto* bytes = static_cast<const uint8_t*>(value);
    static_cast<SHost*>(handle)->state[key] = {type, std::vector<uint8_t>(bytes, bytes + size)};
    return LV2_STATE_SUCCESS;
}

const void* retrieveProperty(LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type,
                             uint32_t* flags) {
    auto& state = static_cast<SHost*>(handle)->state;
    auto found = state.find(key);
    if (found == state.end()) {
        return nullptr;
    }
    *size = found->second.second.size();
    *type = found->second.first;
    *flags = 0;
    return found->second.second.data();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CBytes in(data, size);
    SHost host;
    LV2_URID_Map map{&host, mapUri};
    int32_t maxBlock = static_cast<int32_t>(in.u32());
    const LV2_Options_Option options[] = {{LV2_OPTIONS_INSTANCE, 0,
                                           host.map(LV2_BUF_SIZE__maxBlockLength), sizeof(int32_t),
                                           host.map(LV2_ATOM__Int), &maxBlock},
                                          {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};
    const LV2_Feature mapFeature{LV2_URID__map, &map};
    const LV2_Feature optionsFeature{LV2_OPTIONS__options,
                                     const_cast<LV2_Options_Option*>(options)};
    const LV2_Feature* all[] = {&mapFeature, &optionsFeature, nullptr};
    const LV2_Feature* mapOnly[] = {&mapFeature, nullptr};
    const LV2_Feature* none[] = {nullptr};
    const uint8_t choice = in.byte() % 4;
    const LV2_Feature* const* features = choice == 0   ? all
                                         : choice == 1 ? mapOnly
                                         : choice == 2 ? none
                                                       : nullptr;

    const LV2_Descriptor* d = lv2_descriptor(0);
    const double rates[] = {44100.0, 48000.0, 8000.0, 384000.0, 0.0, -1.0, NAN, 1e12};
    LV2_Handle plugin = d->instantiate(d, rates[in.byte() % 8], "/nonexistent/", features);
    if (!plugin) {
        return 0;
    }
    const auto* stateInterface =
        static_cast<const LV2_State_Interface*>(d->extension_data(LV2_STATE__interface));

    std::vector<float> controls(kNumParams, 0.5f);
    std::vector<float> audio[4];
    for (auto& buffer : audio) {
        buffer.assign(kMaxFrames, 0.0f);
    }
    std::vector<uint64_t> storage(kSequenceBytes / 8, 0);
    auto* sequence = reinterpret_cast<LV2_Atom_Sequence*>(storage.data());
    auto clear = [&] {
        lv2_atom_sequence_clear(sequence);
        sequence->atom.type = host.map(LV2_ATOM__Sequence);
    };
    clear();
    for (uint32_t p = 0; p < kNumPorts; ++p) {
        void* target = p < kNumParams     ? static_cast<void*>(&controls[p])
                       : p == kPortMidiIn ? static_cast<void*>(sequence)
                                          : static_cast<void*>(audio[p - kNumParams].data());
        d->connect_port(plugin, p, target);
    }
    bool connected[kNumPorts];
    std::fill(std::begin(connected), std::end(connected), true);
    d->activate(plugin);

    const char* failure = nullptr;
    for (int step = 0; step < 200 && !in.empty() && !failure; ++step) {
        switch (in.byte() % 9) {
        case 0:
            controls[in.byte() % kNumParams] = in.anyFloat();
            break;
        case 1: {                                           // connect or disconnect a port
            const uint32_t p = in.byte() % (kNumPorts + 1); // one past the last port, too
            const bool on = in.byte() & 1;
            void* target = !on || p >= kNumPorts ? nullptr
                           : p < kNumParams      ? static_cast<void*>(&controls[p])
                           : p == kPortMidiIn    ? static_cast<void*>(sequence)
                                                 : static_cast<void*>(audio[p - kNumParams].data());
            d->connect_port(plugin, p, target);
            if (p < kNumPorts) {
                connected[p] = on;
            }
            break;
        }
        case 2: { // an event of any time, type and size
            struct {
                LV2_Atom_Event head;
                uint8_t bytes[8];
            } event{};
            event.head.time.frames = static_cast<int32_t>(in.u32());
            const uint8_t kind = in.byte() % 4;
            event.head.body.type = kind == 0   ? host.map(LV2_ATOM__Int)
                                   : kind == 1 ? in.byte()
                                               : host.map(LV2_MIDI__MidiEvent);
            event.head.body.size = in.byte() % 9;
            for (uint8_t& b : event.bytes) {
                b = in.byte();
            }
            lv2_atom_sequence_append_event(sequence, kSequenceBytes - sizeof(LV2_Atom),
                                           &event.head);
            break;
        }
        case 3: // a sequence whose sizes lie
            if (in.byte() & 1) {
                sequence->atom.size = in.u32() % (kSequenceBytes - sizeof(LV2_Atom) + 1);
            } else {
                sequence->atom.type = in.byte();
            }
            break;
        case 4: { // a run
            const uint32_t frames = in.u32() % (kMaxFrames + 1);
            for (int c = 0; c < 2; ++c) {
                for (uint32_t n = 0; n < frames; n += 1 + in.byte() % 64) {
                    audio[c][n] = in.sample();
                }
            }
            for (int c = 2; c < 4; ++c) {
                std::fill(audio[c].begin(), audio[c].end(), 0.0f);
            }
            d->run(plugin, frames);
            clear();
            for (int c = 2; c < 4 && !failure; ++c) {
                if (!connected[kNumParams + c]) {
                    continue;
                }
                for (uint32_t n = 0; n < frames; ++n) {
                    if (!std::isfinite(audio[c][n])) {
                        failure = "non-finite output sample";
                        break;
                    }
                    if (!(std::fabs(audio[c][n]) <= kOutputLimit)) {
                        failure = "an output sample is beyond the output limit";
                        break;
                    }
                }
            }
            break;
        }
        case 5:
            if (in.byte() & 1) {
                d->deactivate(plugin);
            }
            d->activate(plugin);
            break;
        case 6:
            host.state.clear();
            stateInterface->save(plugin, storeProperty, &host, LV2_STATE_IS_POD, features);
            break;
        case 7: { // damage or forge a saved property, then restore
            const uint32_t key = in.byte() % 3 == 0 ? host.map(TALVIR_LV2_STATE_PROGRAM)
                                                    : host.map(TALVIR_LV2_STATE_TUNING);
            auto& property = host.state[key];
            switch (in.byte() % 5) {
            case 0:
                property.second.resize(in.byte() * 3u);
                break;
            case 4: { // a path that never reads as a tuning file: restore returns at once
                const std::string path = hostileRestorePath(in.byte());
                property.first = host.map(LV2_ATOM__Path);
                property.second.assign(path.begin(), path.end());
                property.second.push_back(0);
                break;
            }
            case 1:
                property.first =
                    in.byte() % 2 ? host.map(LV2_ATOM__Chunk) : host.map(LV2_ATOM__Path);
                break;
            default:
                for (uint8_t& b : property.second) {
                    if (in.byte() < 16) {
                        b = in.byte();
                    }
                }
                break;
            }
            stateInterface->restore(plugin, retrieveProperty, &host, 0, features);
            break;
        }
        default:
            stateInterface->restore(plugin, retrieveProperty, &host, 0, features);
            break;
        }
    }
    d->deactivate(plugin);
    d->cleanup(plugin);
    if (failure) {
        std::fprintf(stderr, "invariant broken: %s\n", failure);
        std::abort();
    }
    return 0;
}
