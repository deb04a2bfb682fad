// Drives one VST3 instance per input as a careless or hostile VST3 host would: every call of
// the component, processor, controller, MIDI mapping, unit and view interfaces in any order
// (process before setup or activation, setup while active, terminate and initialize again),
// blocks of any frame count with NaN, infinite, huge or missing buffers and odd silence flags,
// parameter queues with ids that do not exist and values and offsets out of range, event lists
// with odd types, channels, pitches and offsets, state streams of any content and length read
// and written in odd pieces, and bus arrangements of every kind. Stops on the first output
// sample that is not finite or lies beyond the output limit; the sanitizers stop it on any
// memory error or undefined behaviour.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <limits>
#include <vector>

#include "fuzz/byte_reader.h"
#include "instrument/output_bound.h"
#include "vst3/vst3_entry.h"
#include "vst3/vst3_interfaces.h"
#include "vst3/vst3_view.h"

// The view's platform side here: no window system, so no idle to start.
const char* const kVst3WindowType = V3_VIEW_PLATFORM_TYPE_X11;
void startViewIdle(CVst3View&) {}
void stopViewIdle(CVst3View&) {}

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
                            0.999,
                            1.0001,
                            64.0 / 127.0,
                            8192.0 / 16383.0};
    const uint8_t choice = in.u8();
    if (choice < 200) {
        return table[choice % (sizeof table / sizeof table[0])];
    }
    const uint64_t bits = in.u64();
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

float hostileSample(CByteReader& in) {
    const float table[] = {0.0f,
                           0.5f,
                           -0.5f,
                           1.0f,
                           8.0f,
                           1e30f,
                           -1e30f,
                           1e-40f,
                           std::numeric_limits<float>::quiet_NaN(),
                           std::numeric_limits<float>::infinity(),
                           0.01f};
    return in.pick(table);
}

uint32_t V3_API noCount(void*) {
    return 1;
}

v3_result V3_API noQuery(void*, const v3_tuid, void** object) {
    *object = nullptr;
    return V3_NO_INTERFACE;
}

struct SQueue {
    const v3_param_value_queue_cpp* table;
    v3_param_id id;
    std::vector<std::pair<int32_t, double>> points;
};

const v3_param_value_queue_cpp kQueueTable = {
    {noQuery, noCount, noCount},
    {[](void* self) -> v3_param_id { return static_cast<SQueue*>(self)->id; },
     [](void* self) -> int32_t {
         return static_cast<int32_t>(static_cast<SQueue*>(self)->points.size());
     },
     [](void* self, int32_t i, int32_t* offset, double* value) -> v3_result {
         auto& points = static_cast<SQueue*>(self)->points;
         if (i < 0 || size_t(i) >= points.size()) {
             return V3_INVALID_ARG;
         }
         *offset = points[size_t(i)].first;
         *value = points[size_t(i)].second;
         return V3_OK;
     },
     [](void* self, int32_t offset, double value, int32_t* index) -> v3_result {
         auto& points = static_cast<SQueue*>(self)->points;
         *index = static_cast<int32_t>(points.size());
         points.emplace_back(offset, value);
         return V3_OK;
     }}};

struct SChanges {
    const v3_param_changes_cpp* table;
    std::deque<SQueue> queues;
    bool refuse = false; // an output list that hands out no queues
};

const v3_param_changes_cpp kChangesTable = {
    {noQuery, noCount, noCount},
    {[](void* self) -> int32_t {
         return static_cast<int32_t>(static_cast<SChanges*>(self)->queues.size());
     },
     [](void* self, int32_t i) -> v3_param_value_queue** {
         auto& queues = static_cast<SChanges*>(self)->queues;
         return i < 0 || size_t(i) >= queues.size()
                    ? nullptr
                    : reinterpret_cast<v3_param_value_queue**>(&queues[size_t(i)]);
     },
     [](void* self, v3_param_id* id, int32_t* index) -> v3_param_value_queue** {
         auto* changes = static_cast<SChanges*>(self);
         if (changes->refuse) {
             return nullptr;
         }
         *index = static_cast<int32_t>(changes->queues.size());
         changes->queues.push_back(SQueue{&kQueueTable, *id, {}});
         return reinterpret_cast<v3_param_value_queue**>(&changes->queues.back());
     }}};

struct SEvents {
    const v3_event_list_cpp* table;
    std::vector<v3_event> events;
};

const v3_event_list_cpp kEventsTable = {{noQuery, noCount, noCount},
                                        {[](void* self) -> uint32_t {
                                             return static_cast<uint32_t>(
                                                 static_cast<SEvents*>(self)->events.size());
                                         },
                                         [](void* self, int32_t i, v3_event* event) -> v3_result {
                                             auto& events = static_cast<SEvents*>(self)->events;
                                             if (i < 0 || size_t(i) >= events.size()) {
                                                 return V3_INVALID_ARG;
                                             }
                                             *event = events[size_t(i)];
                                             return V3_OK;
                                         },
                                         [](void*, v3_event*) -> v3_result { return V3_OK; }}};

struct SStreamTable : v3_funknown {
    v3_bstream stream;
};

struct SStream {
    const SStreamTable* table;
    std::vector<uint8_t>* bytes;
    size_t position;
    uint32_t piece; // most bytes a call moves; 0: the stream fails
};

const SStreamTable kStreamTable = {
    {noQuery, noCount, noCount},
    {[](void* self, void* buffer, int32_t size, int32_t* done) -> v3_result {
         auto* s = static_cast<SStream*>(self);
         if (s->piece == 0 || size < 0) {
             return V3_INTERNAL_ERR;
         }
         size_t moved = s->bytes->size() - s->position;
         moved = moved < size_t(size) ? moved : size_t(size);
         moved = moved < s->piece ? moved : s->piece;
         if (moved > 0) {
             std::memcpy(buffer, s->bytes->data() + s->position, moved);
         }
         s->position += moved;
         if (done) {
             *done = static_cast<int32_t>(moved);
         }
         return V3_OK;
     },
     [](void* self, void* buffer, int32_t size, int32_t* done) -> v3_result {
         auto* s = static_cast<SStream*>(self);
         if (s->piece == 0 || size < 0) {
             return V3_INTERNAL_ERR;
         }
         const size_t moved = size_t(size) < s->piece ? size_t(size) : s->piece;
         const auto* b = static_cast<const uint8_t*>(buffer);
         s->bytes->insert(s->bytes->end(), b, b + moved);
         if (done) {
             *done = static_cast<int32_t>(moved);
         }
         return V3_OK;
     },
     [](void*, int64_t, int32_t, int64_t*) -> v3_result { return V3_NOT_IMPLEMENTED; },
     [](void* self, int64_t* pos) -> v3_result {
         *pos = static_cast<int64_t>(static_cast<SStream*>(self)->position);
         return V3_OK;
     }}};

struct SHandlerTable : v3_funknown {
    v3_component_handler handler;
};

const SHandlerTable kHandlerTable = {{noQuery, noCount, noCount},
                                     {[](void*, v3_param_id) -> v3_result { return V3_OK; },
                                      [](void*, v3_param_id, double value) -> v3_result {
                                          if (!std::isfinite(value)) {
                                              std::abort();
                                          }
                                          return V3_OK;
                                      },
                                      [](void*, v3_param_id) -> v3_result { return V3_OK; },
                                      [](void*, int32_t) -> v3_result { return V3_OK; }}};

struct SHandler {
    const SHandlerTable* table;
} gHandler{&kHandlerTable};

struct SApplication {
    const v3_host_application_cpp* table;
};

const v3_host_application_cpp kApplicationTable = {
    {noQuery, noCount, noCount},
    {[](void*, v3_str_128 name) -> v3_result {
         name[0] = 0;
         return V3_OK;
     },
     [](void*, v3_tuid, v3_tuid, void** object) -> v3_result {
         *object = nullptr;
         return V3_NOT_IMPLEMENTED;
     }}};
SApplication gApplication{&kApplicationTable};

uint32_t hostileId(CByteReader& in) {
    const uint32_t ids[] = {
        0,           5,       21,      35,      36,      37,      38,      39,
        1000,        0x20001, 0x20040, 0x20F81, 0x20F7F, 0x21000, 0x2000A, 0x20000 + 129,
        0xFFFFFFFFu, 0x1FFFF, in.u32()};
    return in.pick(ids);
}

void fillChanges(CByteReader& in, SChanges& changes, int32_t frames) {
    changes.queues.clear();
    for (int queues = in.u8() % 6; queues > 0; --queues) {
        SQueue queue{&kQueueTable, hostileId(in), {}};
        for (int points = in.u8() % 8; points > 0; --points) {
            const int32_t offsets[] = {0,      1,  frames / 2, frames - 1,
                                       frames, -1, 0x7FFFFFFF, static_cast<int32_t>(in.u32())};
            queue.points.emplace_back(in.pick(offsets), hostileDouble(in));
        }
        changes.queues.push_back(queue);
    }
}

void fillEvents(CByteReader& in, SEvents& list, int32_t frames) {
    list.events.assign(size_t(in.u8() % (kMaxEvents + 1)), v3_event{});
    for (v3_event& event : list.events) {
        std::memset(&event, 0, sizeof event);
        const int32_t offsets[] = {
            0, 1, frames / 2, frames - 1, frames, -5, static_cast<int32_t>(in.u32())};
        event.bus_index = in.u8() % 8 == 0 ? 1 : 0;
        event.sample_offset = in.pick(offsets);
        event.type = static_cast<uint16_t>(in.u8() % 10);
        const int16_t pitches[] = {-1, 0, 60, 127, 128, -32768, 32767};
        const int16_t channels[] = {0, 1, 15, 16, -1, 300};
        if (event.type == V3_EVENT_NOTE_ON) {
            event.note_on.channel = in.pick(channels);
            event.note_on.pitch = in.pick(pitches);
            event.note_on.velocity = static_cast<float>(hostileDouble(in));
        } else if (event.type == V3_EVENT_NOTE_OFF) {
            event.note_off.channel = in.pick(channels);
            event.note_off.pitch = in.pick(pitches);
            event.note_off.velocity = static_cast<float>(hostileDouble(in));
        }
    }
}

template <typename T> T** faceOf(v3_component** component, const v3_tuid iid) {
    T** face = nullptr;
    if (v3_cpp_obj_query_interface(component, iid, &face) != V3_OK || !face) {
        std::abort();
    }
    return face;
}

const char* runVst3Actions(const uint8_t* data, size_t size) {
    CByteReader in(data, size);
    auto** factory = static_cast<v3_plugin_factory**>(vst3Factory());
    v3_class_info info{};
    v3_cpp_obj(factory)->get_class_info(factory, 0, &info);
    void* object = nullptr;
    if (v3_cpp_obj(factory)->create_instance(factory, info.class_id, v3_component_iid, &object) !=
        V3_OK) {
        return "no instance";
    }
    auto** component = static_cast<v3_component**>(object);
    auto** processor = faceOf<v3_audio_processor>(component, v3_audio_processor_iid);
    auto** controller = faceOf<v3_edit_controller>(component, v3_edit_controller_iid);
    auto** mapping = faceOf<v3_midi_mapping>(component, v3_midi_mapping_iid);
    auto** units = faceOf<v3_unit_information>(component, v3_unit_information_iid);
    v3_component* comp = v3_cpp_obj(component);
    v3_audio_processor* proc = v3_cpp_obj(processor);
    v3_edit_controller* ctrl = v3_cpp_obj(controller);
    if (in.u8() % 4 != 0) {
        v3_cpp_obj_initialize(component, reinterpret_cast<v3_funknown**>(&gApplication));
        ctrl->set_component_handler(controller,
                                    reinterpret_cast<v3_component_handler**>(&gHandler));
    }

    const char* failure = nullptr;
    long framesLeft = kMaxFramesPerInput;
    std::vector<uint8_t> saved;
    std::vector<float> buffers[4];
    v3_plugin_view** view = nullptr;
    for (int action = 0; action < kMaxActions && !in.empty() && !failure; ++action) {
        switch (in.u8() % 13) {
        case 0: {
            const double rates[] = {
                44100.0, 48000.0, 8000.0, 384000.0,
                0.0,     -1.0,    1e12,   std::numeric_limits<double>::quiet_NaN()};
            const int32_t sizes[] = {1, 64, 512, 4096, 0, -1, 0x7FFFFFFF};
            v3_process_setup setup{in.u8() % 3, in.u8() % 4 == 0 ? V3_SAMPLE_64 : V3_SAMPLE_32,
                                   in.pick(sizes), in.pick(rates)};
            proc->setup_processing(processor, &setup);
            break;
        }
        case 1:
            comp->set_active(component, in.u8() & 1);
            break;
        case 2:
            proc->set_processing(processor, in.u8() & 1);
            break;
        case 3: {
            const int32_t counts[] = {0, 1, 63, 64, 100, 512, 4096, 5000, -1};
            const int32_t frames = in.pick(counts);
            if (frames > framesLeft) {
                break;
            }
            framesLeft -= frames > 0 ? frames : 0;
            const size_t room = size_t(frames > 0 ? frames : 0) + 1;
            for (std::vector<float>& b : buffers) {
                b.assign(room, 0.0f);
            }
            const uint8_t inputKind = in.u8();
            for (int32_t i = 0; i < frames && inputKind % 3 == 1; ++i) {
                buffers[0][size_t(i)] = hostileSample(in);
                buffers[1][size_t(i)] = hostileSample(in);
            }
            float* inChannels[2] = {buffers[0].data(),
                                    inputKind % 5 == 4 ? nullptr : buffers[1].data()};
            float* outChannels[2] = {buffers[2].data(), buffers[3].data()};
            const uint8_t layout = in.u8();
            v3_audio_bus_buffers inBus{};
            inBus.num_channels = layout & 1 ? 1 : 2;
            inBus.channel_silence_bitset = in.u8() % 4 == 0 ? ~uint64_t{0} : 0;
            inBus.channel_buffers_32 = inChannels;
            v3_audio_bus_buffers outBus{};
            outBus.num_channels = layout & 2 ? 1 : 2;
            outBus.channel_buffers_32 = outChannels;
            SChanges changes{&kChangesTable, {}};
            fillChanges(in, changes, frames);
            SChanges output{&kChangesTable, {}};
            output.refuse = (layout & 4) != 0;
            SEvents events{&kEventsTable, {}};
            fillEvents(in, events, frames);
            v3_process_data call{};
            call.symbolic_sample_size = in.u8() % 8 == 0 ? V3_SAMPLE_64 : V3_SAMPLE_32;
            call.nframes = frames;
            call.num_input_buses = layout & 8 ? 0 : 1;
            call.inputs = layout & 8 ? nullptr : &inBus;
            call.num_output_buses = layout & 16 ? 0 : 1;
            call.outputs = layout & 16 ? nullptr : &outBus;
            call.input_params =
                layout & 32 ? nullptr : reinterpret_cast<v3_param_changes**>(&changes);
            call.output_params =
                layout & 64 ? nullptr : reinterpret_cast<v3_param_changes**>(&output);
            call.input_events = layout & 128 ? nullptr : reinterpret_cast<v3_event_list**>(&events);
            proc->process(processor, &call);
            for (int c = 2; c < 4 && !failure; ++c) {
                for (int32_t i = 0; i < frames; ++i) {
                    const float v = buffers[c][size_t(i)];
                    if (!std::isfinite(v)) {
                        failure = "an output sample is not a finite number";
                        break;
                    }
                    if (!(std::fabs(v) <= kOutputLimit)) {
                        failure = "an output sample is beyond the output limit";
                        break;
                    }
                }
            }
            for (const SQueue& queue : output.queues) {
                for (const auto& point : queue.points) {
                    if (!(point.second >= 0.0 && point.second <= 1.0)) {
                        failure = "a reported value lies outside 0..1";
                    }
                }
            }
            break;
        }
        case 4: {
            saved.clear();
            SStream sink{&kStreamTable, &saved, 0, in.u8() % 4 == 0 ? 0u : 1u + in.u8() * 64u};
            comp->get_state(component, reinterpret_cast<v3_bstream**>(&sink));
            break;
        }
        case 5: {
            // The last saved state, changed at a few places, cut or extended; or bytes alone.
            std::vector<uint8_t> bytes = saved;
            if (in.u8() & 1) {
                bytes.assign(in.u32() % 13000, in.u8());
            }
            for (int edits = in.u8() % 4; edits > 0 && !bytes.empty(); --edits) {
                bytes[in.u32() % bytes.size()] = in.u8();
            }
            if (in.u8() % 4 == 0 && !bytes.empty()) {
                bytes.resize(in.u32() % (bytes.size() + 8));
            }
            SStream source{&kStreamTable, &bytes, 0, in.u8() % 8 == 0 ? 0u : 1u + in.u8() * 64u};
            comp->set_state(component, reinterpret_cast<v3_bstream**>(&source));
            break;
        }
        case 6:
            if (in.u8() & 1) {
                v3_cpp_obj_terminate(component);
            } else {
                v3_cpp_obj_initialize(component,
                                      in.u8() & 1 ? nullptr
                                                  : reinterpret_cast<v3_funknown**>(&gApplication));
            }
            break;
        case 7: {
            const v3_speaker_arrangement kinds[] = {V3_SPEAKER_L | V3_SPEAKER_R, V3_SPEAKER_M, 0,
                                                    ~uint64_t{0}, 0x3F};
            v3_speaker_arrangement ins[3] = {in.pick(kinds), in.pick(kinds), in.pick(kinds)};
            v3_speaker_arrangement outs[3] = {in.pick(kinds), in.pick(kinds), in.pick(kinds)};
            proc->set_bus_arrangements(processor, ins, in.u8() % 4, outs, in.u8() % 4);
            v3_speaker_arrangement now = 0;
            proc->get_bus_arrangement(processor, in.u8() % 3, in.u8() % 3 - 1, &now);
            break;
        }
        case 8: {
            comp->activate_bus(component, in.u8() % 3, in.u8() % 3, in.u8() % 3 - 1, in.u8() & 1);
            v3_bus_info bus{};
            comp->get_bus_info(component, in.u8() % 3, in.u8() % 3, in.u8() % 3 - 1, &bus);
            comp->get_bus_count(component, in.u8() % 3, in.u8() % 3);
            break;
        }
        case 9: {
            const uint32_t id = hostileId(in);
            v3_str_128 text = {};
            ctrl->get_parameter_string_for_value(controller, id, hostileDouble(in), text);
            if (text[127] != 0) {
                failure = "a value text is not terminated";
            }
            int16_t typed[24];
            for (int16_t& c : typed) {
                c = static_cast<int16_t>(in.u8() % 2 ? " 0123456789.-+esnaif%"[in.u8() % 21]
                                                     : static_cast<int16_t>(in.u32()));
            }
            typed[in.u8() % 24] = 0;
            typed[23] = 0;
            double value = 0.0;
            if (ctrl->get_parameter_value_for_string(controller, id, typed, &value) == V3_OK &&
                !(value >= 0.0 && value <= 1.0)) {
                failure = "a typed text gave a value outside 0..1";
            }
            const double plain =
                ctrl->normalised_parameter_to_plain(controller, id, hostileDouble(in));
            const double back =
                ctrl->plain_parameter_to_normalised(controller, id, hostileDouble(in));
            const double now = ctrl->get_parameter_normalised(controller, id);
            if (!std::isfinite(plain) || !std::isfinite(back) || !(now >= 0.0 && now <= 1.0)) {
                failure = "a parameter value is not a finite number in range";
            }
            v3_param_info paramInfo{};
            ctrl->get_parameter_info(controller, static_cast<int32_t>(in.u32() % 300) - 20,
                                     &paramInfo);
            break;
        }
        case 10:
            ctrl->set_parameter_normalised(controller, hostileId(in), hostileDouble(in));
            break;
        case 11: {
            v3_param_id id = 0;
            v3_cpp_obj(mapping)->get_midi_controller_assignment(
                mapping, in.u8() % 3, static_cast<int16_t>(in.u8() % 20 - 2),
                static_cast<int16_t>(in.u8() + in.u8() % 2 * -200), &id);
            v3_str_128 name = {};
            v3_cpp_obj(units)->get_program_name(units, in.u8() % 3, in.u8() % 40 - 4, name);
            v3_program_list_info list{};
            v3_cpp_obj(units)->get_program_list_info(units, in.u8() % 3, &list);
            break;
        }
        default: {
            switch (in.u8() % 5) {
            case 0:
                if (!view) {
                    view = ctrl->create_view(controller, in.u8() & 1 ? "editor" : "other");
                }
                break;
            case 1:
                if (view) {
                    const char* types[] = {V3_VIEW_PLATFORM_TYPE_X11, V3_VIEW_PLATFORM_TYPE_HWND,
                                           "", nullptr};
                    v3_cpp_obj(view)->attached(view, nullptr, in.pick(types));
                }
                break;
            case 2:
                if (view) {
                    v3_plugin_view_content_scale** scale = nullptr;
                    if (v3_cpp_obj_query_interface(view, v3_plugin_view_content_scale_iid,
                                                   &scale) == V3_OK) {
                        v3_cpp_obj(scale)->set_content_scale_factor(
                            scale, static_cast<float>(hostileDouble(in)));
                        v3_cpp_obj_unref(scale);
                    }
                }
                break;
            case 3:
                if (view) {
                    v3_view_rect rect{};
                    v3_cpp_obj(view)->get_size(view, &rect);
                    v3_cpp_obj(view)->on_size(view, &rect);
                    v3_cpp_obj(view)->check_size_constraint(view, &rect);
                    v3_cpp_obj(view)->removed(view);
                }
                break;
            default:
                if (view) {
                    v3_cpp_obj_unref(view);
                    view = nullptr;
                }
                break;
            }
            break;
        }
        }
    }
    if (view) {
        v3_cpp_obj_unref(view);
    }
    for (void* face : {static_cast<void*>(processor), static_cast<void*>(controller),
                       static_cast<void*>(mapping), static_cast<void*>(units)}) {
        v3_cpp_obj_unref(static_cast<v3_funknown**>(face));
    }
    v3_cpp_obj_terminate(component);
    v3_cpp_obj_unref(component);
    return failure;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (const char* failure = runVst3Actions(data, size)) {
        std::fprintf(stderr, "invariant broken: %s\n", failure);
        std::abort();
    }
    return 0;
}
