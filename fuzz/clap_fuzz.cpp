// Drives one CLAP instance per input as a careless or hostile CLAP host would: every plug-in
// call and extension call in any order (process before activate, activate twice, processing
// without start), blocks of any frame count with NaN, infinite, huge or missing buffers, event
// lists with odd types, sizes, spaces, times (out of order, past the block) and values, parameter
// ids that do not exist, state streams of any content and length, read and written in odd pieces,
// and editor calls with wrong window systems and parents. Stops on the first output sample that
// is not finite or lies beyond the output limit; the sanitizers stop it on any memory error or
// undefined behaviour.
#include <clap/entry.h>
#include <clap/ext/gui.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/ext/timer-support.h>
#include <clap/plugin-factory.h>

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "fuzz/byte_reader.h"
#include "fuzz/restore_paths.h"
#include "instrument/output_bound.h"
#include "instrument/program_record.h"

extern "C" const clap_plugin_entry_t clap_entry;

namespace {

constexpr int kMaxActions = 192;
constexpr long kMaxFramesPerInput = 1 << 15;
constexpr int kMaxEvents = 48;

double hostileDouble(CByteReader& in) {
    const double inf = std::numeric_limits<double>::infinity();
    const double table[] = {std::numeric_limits<double>::quiet_NaN(),
                            inf,
                            -inf,
                            0.0,
                            -0.0,
                            1.0,
                            0.5,
                            0.25,
                            -1.0,
                            2.0,
                            1e-310,
                            1e30,
                            -1e300,
                            0.999,
                            1.0001,
                            127.0};
    const uint8_t choice = in.u8();
    if (choice < 200) {
        return table[choice % (sizeof table / sizeof table[0])];
    }
    const uint64_t bits = static_cast<uint64_t>(in.u32()) << 32 | in.u32();
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

float hostileSample(CByteReader& in) {
    const float inf = std::numeric_limits<float>::infinity();
    const float table[] = {0.0f,   0.5f,   -0.5f,
                           1.0f,   8.0f,   1e30f,
                           -1e30f, 1e-40f, std::numeric_limits<float>::quiet_NaN(),
                           inf,    -inf,   0.01f};
    return in.pick(table);
}

// One event slot of any kind, raw.
struct SSlot {
    union {
        clap_event_header_t header;
        clap_event_note_t note;
        clap_event_midi_t midi;
        clap_event_param_value_t param;
        unsigned char bytes[96];
    };
};

struct SHost {
    clap_host_t host{};
    std::vector<SSlot> events;
    std::vector<clap_id> timers;
    bool acceptPushes = true;
};

const void* hostExtension(const clap_host_t* host, const char* id) {
    static const clap_host_params_t params = {
        [](const clap_host_t*, clap_param_rescan_flags) {},
        [](const clap_host_t*, clap_id, clap_param_clear_flags) {}, [](const clap_host_t*) {}};
    static const clap_host_state_t state = {[](const clap_host_t*) {}};
    static const clap_host_timer_support_t timers = {
        [](const clap_host_t* h, uint32_t, clap_id* id) {
            auto* self = static_cast<SHost*>(h->host_data);
            *id = static_cast<clap_id>(self->timers.size());
            self->timers.push_back(*id);
            return true;
        },
        [](const clap_host_t*, clap_id) { return true; }};
    (void)host;
    if (std::strcmp(id, CLAP_EXT_PARAMS) == 0) {
        return &params;
    }
    if (std::strcmp(id, CLAP_EXT_STATE) == 0) {
        return &state;
    }
    if (std::strcmp(id, CLAP_EXT_TIMER_SUPPORT) == 0) {
        return &timers;
    }
    return nullptr;
}

void fillEvents(CByteReader& in, SHost& host, uint32_t frames) {
    const uint16_t types[] = {CLAP_EVENT_NOTE_ON,
                              CLAP_EVENT_NOTE_OFF,
                              CLAP_EVENT_NOTE_CHOKE,
                              CLAP_EVENT_NOTE_EXPRESSION,
                              CLAP_EVENT_PARAM_VALUE,
                              CLAP_EVENT_PARAM_MOD,
                              CLAP_EVENT_MIDI,
                              CLAP_EVENT_MIDI_SYSEX,
                              CLAP_EVENT_MIDI2,
                              CLAP_EVENT_TRANSPORT,
                              CLAP_EVENT_PARAM_GESTURE_BEGIN,
                              999};
    const int count = in.u8() % (kMaxEvents + 1);
    host.events.assign(static_cast<size_t>(count), SSlot{});
    for (SSlot& slot : host.events) {
        std::memset(&slot, 0, sizeof slot);
        const uint16_t type = in.pick(types);
        const size_t ownSize = type == CLAP_EVENT_MIDI          ? sizeof(clap_event_midi_t)
                               : type == CLAP_EVENT_PARAM_VALUE ? sizeof(clap_event_param_value_t)
                                                                : sizeof(clap_event_note_t);
        const uint32_t sizes[] = {static_cast<uint32_t>(ownSize),
                                  0,
                                  8,
                                  static_cast<uint32_t>(sizeof(clap_event_header_t)),
                                  40,
                                  static_cast<uint32_t>(sizeof slot)};
        const uint32_t times[] = {0,      1,          frames / 2,  frames ? frames - 1 : 0,
                                  frames, frames + 1, 0xFFFFFFFFu, in.u32() % (frames + 64)};
        slot.header.size = in.pick(sizes);
        slot.header.time = in.pick(times);
        slot.header.space_id = in.u8() < 240 ? CLAP_CORE_EVENT_SPACE_ID : in.u8();
        slot.header.type = type;
        slot.header.flags = in.u8();
        if (type == CLAP_EVENT_MIDI) {
            slot.midi.port_index = in.u8();
            for (uint8_t& b : slot.midi.data) {
                b = in.u8();
            }
        } else if (type == CLAP_EVENT_PARAM_VALUE || type == CLAP_EVENT_PARAM_MOD) {
            const clap_id ids[] = {0, 5, 21, 35, 36, 37, 38, 39, 0xFFFFFFFFu, in.u32()};
            slot.param.param_id = in.pick(ids);
            slot.param.value = hostileDouble(in);
        } else {
            const int16_t keys[] = {-1, 0, 60, 127, 128, -32768, 32767};
            slot.note.note_id = static_cast<int32_t>(in.u32());
            slot.note.port_index = static_cast<int16_t>(in.u8());
            slot.note.channel = static_cast<int16_t>(static_cast<int8_t>(in.u8()));
            slot.note.key = in.pick(keys);
            slot.note.velocity = hostileDouble(in);
        }
    }
}

clap_input_events_t inputList(SHost& host) {
    return clap_input_events_t{
        &host,
        [](const clap_input_events_t* l) {
            return static_cast<uint32_t>(static_cast<SHost*>(l->ctx)->events.size());
        },
        [](const clap_input_events_t* l, uint32_t i) -> const clap_event_header_t* {
            auto& events = static_cast<SHost*>(l->ctx)->events;
            return i < events.size() ? &events[i].header : nullptr;
        }};
}

clap_output_events_t outputList(SHost& host) {
    return clap_output_events_t{&host,
                                [](const clap_output_events_t* l, const clap_event_header_t* e) {
                                    if (!e || e->size < sizeof(clap_event_header_t)) {
                                        std::abort();
                                    }
                                    return static_cast<SHost*>(l->ctx)->acceptPushes;
                                }};
}

struct SStream {
    const std::vector<uint8_t>* bytes;
    size_t position;
    uint32_t piece; // most bytes a call moves; 0: the stream fails
};

const char* runClapActions(const uint8_t* data, size_t size) {
    CByteReader in(data, size);
    SHost host;
    host.host.clap_version = CLAP_VERSION;
    host.host.host_data = &host;
    host.host.name = "fuzz";
    host.host.vendor = "";
    host.host.url = "";
    host.host.version = "1";
    host.host.get_extension = hostExtension;
    host.host.request_restart = [](const clap_host_t*) {};
    host.host.request_process = [](const clap_host_t*) {};
    host.host.request_callback = [](const clap_host_t*) {};

    const auto* factory =
        static_cast<const clap_plugin_factory_t*>(clap_entry.get_factory(CLAP_PLUGIN_FACTORY_ID));
    const clap_plugin_t* plugin =
        factory->create_plugin(factory, &host.host, factory->get_plugin_descriptor(factory, 0)->id);
    if (!plugin || !plugin->init(plugin)) {
        return "no instance";
    }
    const auto* params =
        static_cast<const clap_plugin_params_t*>(plugin->get_extension(plugin, CLAP_EXT_PARAMS));
    const auto* state =
        static_cast<const clap_plugin_state_t*>(plugin->get_extension(plugin, CLAP_EXT_STATE));
    const auto* gui =
        static_cast<const clap_plugin_gui_t*>(plugin->get_extension(plugin, CLAP_EXT_GUI));
    const auto* timer = static_cast<const clap_plugin_timer_support_t*>(
        plugin->get_extension(plugin, CLAP_EXT_TIMER_SUPPORT));

    const char* failure = nullptr;
    long framesLeft = kMaxFramesPerInput;
    std::vector<uint8_t> saved;
    std::vector<float> buffers[4];
    for (int action = 0; action < kMaxActions && !in.empty() && !failure; ++action) {
        switch (in.u8() % 14) {
        case 0: {
            const double rates[] = {
                44100.0, 48000.0, 8000.0, 384000.0,
                0.0,     -1.0,    1e12,   std::numeric_limits<double>::quiet_NaN()};
            const uint32_t sizes[] = {1, 64, 512, 4096, 0, 0xFFFFFFFFu};
            const double rate = in.pick(rates);
            plugin->activate(plugin, rate, 1, in.pick(sizes));
            break;
        }
        case 1:
            plugin->deactivate(plugin);
            break;
        case 2:
            plugin->start_processing(plugin);
            break;
        case 3:
            plugin->stop_processing(plugin);
            break;
        case 4:
            plugin->reset(plugin);
            break;
        case 5: {
            const uint32_t counts[] = {0, 1, 63, 64, 512, 4096, 5000};
            const uint32_t frames = in.pick(counts);
            if (frames > framesLeft) {
                break;
            }
            framesLeft -= frames;
            for (std::vector<float>& b : buffers) {
                b.assign(frames + 1, 0.0f);
            }
            const uint8_t inputKind = in.u8();
            for (uint32_t i = 0; i < frames && inputKind % 3 == 1; ++i) {
                buffers[0][i] = hostileSample(in);
                buffers[1][i] = hostileSample(in);
            }
            float* inChannels[2] = {buffers[0].data(),
                                    inputKind % 5 == 4 ? nullptr : buffers[1].data()};
            float* outChannels[2] = {buffers[2].data(), buffers[3].data()};
            const uint8_t layout = in.u8();
            clap_audio_buffer_t inPort{inChannels, nullptr, layout & 1 ? 1u : 2u, 0, 0};
            clap_audio_buffer_t outPort{outChannels, nullptr, layout & 2 ? 1u : 2u, 0, 0};
            fillEvents(in, host, frames);
            host.acceptPushes = (layout & 4) == 0;
            const clap_input_events_t events = inputList(host);
            const clap_output_events_t out = outputList(host);
            clap_process_t call{};
            call.frames_count = frames;
            call.steady_time = -1;
            call.audio_inputs = layout & 8 ? nullptr : &inPort;
            call.audio_inputs_count = layout & 8 ? 0 : 1;
            call.audio_outputs = &outPort;
            call.audio_outputs_count = layout & 16 ? 0 : 1;
            call.in_events = layout & 32 ? nullptr : &events;
            call.out_events = layout & 64 ? nullptr : &out;
            plugin->process(plugin, &call);
            for (int c = 2; c < 4 && !failure; ++c) {
                for (uint32_t i = 0; i < frames; ++i) {
                    if (!std::isfinite(buffers[c][i])) {
                        failure = "an output sample is not a finite number";
                        break;
                    }
                    if (!(std::fabs(buffers[c][i]) <= kOutputLimit)) {
                        failure = "an output sample is beyond the output limit";
                        break;
                    }
                }
            }
            break;
        }
        case 6: {
            fillEvents(in, host, 0);
            const clap_input_events_t events = inputList(host);
            const clap_output_events_t out = outputList(host);
            params->flush(plugin, in.u8() & 1 ? nullptr : &events, &out);
            break;
        }
        case 7: {
            saved.clear();
            SStream sink{&saved, 0, in.u8() % 4 == 0 ? 0u : 1u + in.u8() * 64u};
            clap_ostream_t stream{&sink, [](const clap_ostream_t* s, const void* b, uint64_t n) {
                                      auto* k = static_cast<SStream*>(s->ctx);
                                      if (k->piece == 0) {
                                          return int64_t(-1);
                                      }
                                      const size_t moved = n < k->piece ? size_t(n) : k->piece;
                                      auto* v = const_cast<std::vector<uint8_t>*>(k->bytes);
                                      v->insert(v->end(), static_cast<const uint8_t*>(b),
                                                static_cast<const uint8_t*>(b) + moved);
                                      return static_cast<int64_t>(moved);
                                  }};
            state->save(plugin, &stream);
            break;
        }
        case 8: {
            // The last saved state, changed at a few places, cut or extended; or bytes alone.
            std::vector<uint8_t> bytes = saved;
            if (in.u8() & 1) {
                bytes.assign(in.u32() % 13000, in.u8());
            }
            for (int edits = in.u8() % 4; edits > 0 && !bytes.empty(); --edits) {
                bytes[in.u32() % bytes.size()] = in.u8();
            }
            // A program naming a tuning file that never reads here: the load returns at once.
            if (in.u8() % 4 == 0 && bytes.size() >= static_cast<size_t>(kBankChunkSize)) {
                const std::string path = hostileRestorePath(in.u8());
                const size_t room = static_cast<size_t>(kTuningPathSize);
                const size_t at =
                    in.u8() % static_cast<size_t>(kNumPrograms) * sizeof(ProgramRecord) +
                    offsetof(ProgramRecord, tuningPath);
                std::memset(&bytes[at], 0, room);
                std::memcpy(&bytes[at], path.c_str(), path.size() < room ? path.size() : room - 1);
            }
            if (in.u8() % 4 == 0 && !bytes.empty()) {
                bytes.resize(in.u32() % (bytes.size() + 8));
            }
            SStream source{&bytes, 0, in.u8() % 8 == 0 ? 0u : 1u + in.u8() * 64u};
            clap_istream_t stream{&source, [](const clap_istream_t* s, void* b, uint64_t n) {
                                      auto* k = static_cast<SStream*>(s->ctx);
                                      if (k->piece == 0) {
                                          return int64_t(-1);
                                      }
                                      size_t moved = k->bytes->size() - k->position;
                                      moved = moved < n ? moved : size_t(n);
                                      moved = moved < k->piece ? moved : k->piece;
                                      if (moved > 0) {
                                          std::memcpy(b, k->bytes->data() + k->position, moved);
                                      }
                                      k->position += moved;
                                      return static_cast<int64_t>(moved);
                                  }};
            state->load(plugin, &stream);
            break;
        }
        case 9: {
            const clap_id ids[] = {0, 1, 9, 20, 25, 35, 36, 37, 38, 0xFFFFFFFFu};
            const uint32_t sizes[] = {0, 1, 2, 5, 16, 64, 256};
            char text[256];
            const clap_id id = in.pick(ids);
            const uint32_t capacity = in.pick(sizes);
            if (params->value_to_text(plugin, id, hostileDouble(in), text, capacity) &&
                (capacity == 0 || std::memchr(text, 0, capacity) == nullptr)) {
                failure = "a value text is not terminated inside its buffer";
            }
            double value = 0.0;
            if (params->get_value(plugin, id, &value) && !std::isfinite(value)) {
                failure = "a parameter value is not a finite number";
            }
            break;
        }
        case 10: {
            char text[24];
            for (char& c : text) {
                c = static_cast<char>(in.u8() % 2 ? " 0123456789.-+esnaif%"[in.u8() % 21]
                                                  : in.u8());
            }
            text[in.u8() % sizeof text] = 0;
            text[sizeof text - 1] = 0;
            double value = 0.0;
            if (params->text_to_value(plugin, in.u8() % 40, text, &value) &&
                !(value >= 0.0 && value <= 1.0)) {
                failure = "a typed text gave a value outside 0..1";
            }
            break;
        }
        case 11: {
            const char* apis[] = {CLAP_WINDOW_API_X11, CLAP_WINDOW_API_WIN32, CLAP_WINDOW_API_COCOA,
                                  "", nullptr};
            const char* api = in.pick(apis);
            clap_window_t window{api, {}};
            window.uptr = in.u8() % 2 ? 0 : in.u32();
            uint32_t w = 0, h = 0;
            switch (in.u8() % 8) {
            case 0:
                gui->create(plugin, api, in.u8() & 1);
                break;
            case 1:
                gui->set_scale(plugin, hostileDouble(in));
                break;
            case 2:
                gui->set_parent(plugin, in.u8() & 1 ? nullptr : &window);
                break;
            case 3:
                gui->get_size(plugin, &w, &h);
                gui->set_size(plugin, w, in.u32());
                break;
            case 4:
                gui->show(plugin);
                gui->hide(plugin);
                break;
            case 5:
                gui->set_transient(plugin, &window);
                gui->suggest_title(plugin, "x");
                break;
            default:
                gui->destroy(plugin);
                break;
            }
            break;
        }
        case 12:
            timer->on_timer(plugin, host.timers.empty() || in.u8() & 1 ? in.u32() : host.timers[0]);
            plugin->on_main_thread(plugin);
            break;
        default: {
            const char* ids[] = {"clap.gui",           "clap.params",           "clap.state",
                                 "clap.audio-ports",   "clap.note-ports",       "clap.latency",
                                 "clap.timer-support", "clap.posix-fd-support", ""};
            plugin->get_extension(plugin, in.pick(ids));
            break;
        }
        }
    }
    plugin->destroy(plugin);
    return failure;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (const char* failure = runClapActions(data, size)) {
        std::fprintf(stderr, "invariant broken: %s\n", failure);
        std::abort();
    }
    return 0;
}
