/*
 * Builds just enough of a VST3 host to drive the plug-in module in-process from tests. Each
 * vstest3 struct mimics a host-side COM object: its first field points to a static function table,
 * so the struct's own address serves as the double pointer the C interfaces take. Reference
 * counting and interface queries on these objects do nothing, because the test owns every one of
 * them. CVst3TestHost needs load() to succeed and start() to run before process() is useful, and
 * unload(), which the destructor also runs, tears everything down in reverse. Each process() call
 * builds its audio, parameter and event inputs from vectors, and keeps the outputs, output
 * parameter changes and silence flags as members for the test to read.
 */
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include <travesty/audio_processor.h>
#include <travesty/component.h>
#include <travesty/edit_controller.h>
#include <travesty/factory.h>
#include <travesty/host.h>
#include <travesty/unit.h>
#include <travesty/view.h>

#include "tools/talvir-host/library_loader.h"

// A minimal VST3 host around one instance of the built Talvir.vst3: parameter changes, events
// and streams from vectors, and the component handler's calls kept in a list.
namespace vst3test {

// Recovers the host struct from the self pointer an interface call receives; this works because
// each struct's table pointer sits at offset zero, so self is the struct's own address.
template <typename T> T* selfOf(void* self) {
    return static_cast<T*>(self);
}

// Host objects are owned by the test: counting references to them frees nothing.
inline uint32_t V3_API noCount(void*) {
    // Always reports one reference, so add_ref and release never free or change anything.
    return 1;
}

// Every host object refuses every interface query and clears the out pointer.
inline v3_result V3_API noQuery(void*, const v3_tuid, void** object) {
    *object = nullptr;
    return V3_NO_INTERFACE;
}

// One parameter's automation queue; table must stay the first field, and points holds (sample
// offset, value) pairs in the order they were added.
struct SQueue {
    const v3_param_value_queue_cpp* table;
    v3_param_id id;
    std::vector<std::pair<int32_t, double>> points;
};

// Queue functions in table order: the id, the point count, reading point i, and appending a point.
inline const v3_param_value_queue_cpp kQueueTable = {
    {noQuery, noCount, noCount},
    {[](void* self) -> v3_param_id { return selfOf<SQueue>(self)->id; },
     [](void* self) -> int32_t { return int32_t(selfOf<SQueue>(self)->points.size()); },
     [](void* self, int32_t i, int32_t* offset, double* value) -> v3_result {
         auto& points = selfOf<SQueue>(self)->points;
         // Indexes outside 0..size-1 are refused and nothing is written; with two points, i of 2
         // or -1 gives V3_INVALID_ARG.
         if (i < 0 || size_t(i) >= points.size()) {
             return V3_INVALID_ARG;
         }
         *offset = points[size_t(i)].first;
         *value = points[size_t(i)].second;
         return V3_OK;
     },
     [](void* self, int32_t offset, double value, int32_t* index) -> v3_result {
         auto& points = selfOf<SQueue>(self)->points;
         *index = int32_t(points.size());
         points.emplace_back(offset, value);
         return V3_OK;
     }}};

struct SChanges {
    const v3_param_changes_cpp* table;
    // A deque because add_parameter_data hands out a pointer to the newest queue, and push_back on
    // a deque leaves earlier elements at their addresses, so queues already handed to the plug-in
    // stay valid.
    std::deque<SQueue> queues;

    // Appends to the existing queue for id or starts a new one; add(3, 0, 0.5) then add(3, 64,
    // 1.0) yields one queue holding two points.
    void add(v3_param_id id, int32_t offset, double value) {
        for (SQueue& queue : queues) {
            if (queue.id == id) {
                queue.points.emplace_back(offset, value);
                return;
            }
        }
        queues.push_back(SQueue{&kQueueTable, id, {{offset, value}}});
    }
    // The object's address viewed as the interface double pointer; it is valid only while this
    // object lives and stays in place.
    v3_param_changes** record() { return reinterpret_cast<v3_param_changes**>(this); }
};

inline const v3_param_changes_cpp kChangesTable = {
    {noQuery, noCount, noCount},
    {[](void* self) -> int32_t { return int32_t(selfOf<SChanges>(self)->queues.size()); },
     [](void* self, int32_t i) -> v3_param_value_queue** {
         auto& queues = selfOf<SChanges>(self)->queues;
         // An out-of-range index yields a null queue rather than an error code.
         if (i < 0 || size_t(i) >= queues.size()) {
             return nullptr;
         }
         return reinterpret_cast<v3_param_value_queue**>(&queues[size_t(i)]);
     },
     [](void* self, v3_param_id* id, int32_t* index) -> v3_param_value_queue** {
         auto& queues = selfOf<SChanges>(self)->queues;
         *index = int32_t(queues.size());
         // Always starts a new empty queue, even if one for that id already exists, and reports
         // the count before adding as its index.
         queues.push_back(SQueue{&kQueueTable, *id, {}});
         return reinterpret_cast<v3_param_value_queue**>(&queues.back());
     }}};

struct SEvents {
    const v3_event_list_cpp* table;
    std::vector<v3_event> events;

    v3_event_list** record() { return reinterpret_cast<v3_event_list**>(this); }
    // Builds a note on or note off event with note id -1; on fills only the note_on fields and off
    // only the note_off fields, and pitch and channel are narrowed to int16_t.
    static v3_event note(bool on, int32_t offset, int pitch, float velocity, int channel = 0) {
        v3_event e;
        // Zeroing first leaves every field not set below, such as the bus index, flags and
        // position, at zero.
        std::memset(&e, 0, sizeof e);
        e.sample_offset = offset;
        e.type = on ? V3_EVENT_NOTE_ON : V3_EVENT_NOTE_OFF;
        if (on) {
            e.note_on.channel = int16_t(channel);
            e.note_on.pitch = int16_t(pitch);
            e.note_on.velocity = velocity;
            e.note_on.note_id = -1;
        } else {
            e.note_off.channel = int16_t(channel);
            e.note_off.pitch = int16_t(pitch);
            e.note_off.velocity = velocity;
            e.note_off.note_id = -1;
        }
        return e;
    }
};

inline const v3_event_list_cpp kEventsTable = {
    {noQuery, noCount, noCount},
    {[](void* self) -> uint32_t { return uint32_t(selfOf<SEvents>(self)->events.size()); },
     [](void* self, int32_t i, v3_event* event) -> v3_result {
         auto& events = selfOf<SEvents>(self)->events;
         if (i < 0 || size_t(i) >= events.size()) {
             return V3_INVALID_ARG;
         }
         *event = events[size_t(i)];
         return V3_OK;
     },
     [](void*, v3_event*) -> v3_result { return V3_OK; }}};

// The tables of the two interfaces the headers give no C++ record for.
struct SStreamTable : v3_funknown {
    v3_bstream stream;
};
struct SHandlerTable : v3_funknown {
    v3_component_handler handler;
};

// A stream over bytes, handing out at most chunk bytes a read.
struct SStream {
    const SStreamTable* table;
    std::vector<uint8_t> bytes;
    // Read offset into bytes; reads advance it, while writes append at the end without moving it.
    size_t position = 0;
    // The most bytes one read hands out, 1 MiB by default; a small value splits the data over many
    // reads.
    size_t chunk = size_t(1) << 20;

    v3_bstream** record() { return reinterpret_cast<v3_bstream**>(this); }
};

inline const SStreamTable kStreamTable = {
    {noQuery, noCount, noCount},
    {[](void* self, void* buffer, int32_t size, int32_t* done) -> v3_result {
         SStream* s = selfOf<SStream>(self);
         // Takes the least of the requested size (a negative size counts as zero), the bytes left
         // and chunk: with 10 bytes, position 8, a request of 100 and the default chunk, k is 2;
         // with chunk 3 and position 0, successive reads give 3, 3, 3, 1 and then 0.
         const size_t k =
             std::min({size_t(size < 0 ? 0 : size), s->bytes.size() - s->position, s->chunk});
         if (k > 0) {
             std::memcpy(buffer, s->bytes.data() + s->position, k);
         }
         s->position += k;
         // done may be null; position still advances.
         if (done) {
             *done = int32_t(k);
         }
         return V3_OK;
     },
     [](void* self, void* buffer, int32_t size, int32_t* done) -> v3_result {
         SStream* s = selfOf<SStream>(self);
         const uint8_t* b = static_cast<const uint8_t*>(buffer);
         // Writes append size bytes at the end regardless of position and always answer V3_OK.
         s->bytes.insert(s->bytes.end(), b, b + size);
         if (done) {
             *done = size;
         }
         return V3_OK;
     },
     [](void*, int64_t, int32_t, int64_t*) -> v3_result { return V3_NOT_IMPLEMENTED; },
     [](void* self, int64_t* pos) -> v3_result {
         *pos = int64_t(selfOf<SStream>(self)->position);
         return V3_OK;
     }}};

// What the plug-in told the host through its component handler.
struct SHandlerCall {
    char kind; // 'b'egin, 'p'erform, 'e'nd, 'r'estart
    // The parameter id, or, for a restart call, the flags cast to uint32_t.
    uint32_t id;
    double value;
};

// Records each component handler call in order, so tests can check begin, perform and end
// sequences.
struct SHandler {
    const SHandlerTable* table;
    std::vector<SHandlerCall> calls;

    v3_component_handler** record() { return reinterpret_cast<v3_component_handler**>(this); }
};

// Handler functions in table order: begin_edit, perform_edit, end_edit and restart_component; each
// appends one call and answers V3_OK.
inline const SHandlerTable kHandlerTable = {
    {noQuery, noCount, noCount},
    {[](void* self, v3_param_id id) -> v3_result {
         selfOf<SHandler>(self)->calls.push_back({'b', id, 0.0});
         return V3_OK;
     },
     [](void* self, v3_param_id id, double value) -> v3_result {
         selfOf<SHandler>(self)->calls.push_back({'p', id, value});
         return V3_OK;
     },
     [](void* self, v3_param_id id) -> v3_result {
         selfOf<SHandler>(self)->calls.push_back({'e', id, 0.0});
         return V3_OK;
     },
     [](void* self, int32_t flags) -> v3_result {
         selfOf<SHandler>(self)->calls.push_back({'r', uint32_t(flags), 0.0});
         return V3_OK;
     }}};

// The host application object passed as context to initialize.
struct SHostApplication {
    const v3_host_application_cpp* table;
};

inline const v3_host_application_cpp kApplicationTable = {
    {noQuery, noCount, noCount},
    {[](void*, v3_str_128 name) -> v3_result {
         // Writes a one-character name followed by a terminator into the 128-unit buffer.
         name[0] = 't';
         name[1] = 0;
         return V3_OK;
     },
     [](void*, v3_tuid, v3_tuid, void** object) -> v3_result {
         *object = nullptr;
         // The host creates no objects for the plug-in: create_instance answers V3_NOT_IMPLEMENTED
         // and leaves a null object.
         return V3_NOT_IMPLEMENTED;
     }}};

// Text of a UTF-16 field.
inline std::string text(const int16_t* units) {
    // Copies units up to the first zero unit, keeping the low byte of each, so tests compare the
    // result against ASCII text.
    std::string out;
    for (; *units; ++units) {
        out += char(*units);
    }
    return out;
}

} // namespace vst3test

class CVst3TestHost {
public:
    // Destruction unloads whatever load() obtained, even after a partial failure.
    ~CVst3TestHost() { unload(); }

    // Steps, each returning false on failure: open the library, run ModuleEntry, get the factory,
    // read class 0, create that class as a component, query the processor, controller, MIDI
    // mapping and unit interfaces, initialize with the host context, and give the controller the
    // recording handler.
    bool load() {
        std::string error;
        library = openLibrary(TALVIR_VST3_LIBRARY, error);
        if (!library) {
            return false;
        }
        auto entry = reinterpret_cast<bool (*)(void*)>(findLibrarySymbol(library, "ModuleEntry"));
        auto getFactory =
            reinterpret_cast<void* (*)()>(findLibrarySymbol(library, "GetPluginFactory"));
        // The || order keeps ModuleEntry from being called when either symbol is missing.
        if (!entry || !getFactory || !entry(library)) {
            return false;
        }
        factory = static_cast<v3_plugin_factory**>(getFactory());
        v3_class_info info{};
        if (!factory || v3_cpp_obj(factory)->get_class_info(factory, 0, &info) != V3_OK) {
            return false;
        }
        // Only the factory's first class is created; its id is kept for the instance request.
        std::memcpy(classId, info.class_id, sizeof classId);
        void* object = nullptr;
        if (v3_cpp_obj(factory)->create_instance(factory, classId, v3_component_iid, &object) !=
            V3_OK) {
            return false;
        }
        component = static_cast<v3_component**>(object);
        processor = query<v3_audio_processor>(v3_audio_processor_iid);
        controller = query<v3_edit_controller>(v3_edit_controller_iid);
        mapping = query<v3_midi_mapping>(v3_midi_mapping_iid);
        units = query<v3_unit_information>(v3_unit_information_iid);
        if (!processor || !controller || !mapping || !units) {
            return false;
        }
        // initialize runs before set_component_handler, so nothing the plug-in reports during
        // initialization reaches the handler's list.
        return v3_cpp_obj_initialize(component, context()) == V3_OK &&
               v3_cpp_obj(controller)->set_component_handler(controller, handler.record()) == V3_OK;
    }

    // Deactivates and terminates the component, releases each interface reference held, then calls
    // ModuleExit and closes the library; the objects go first because their function tables live
    // in the library's code.
    void unload() {
        // Gated on component alone, because the other interface pointers are only ever set after
        // it.
        if (component) {
            comp()->set_active(component, false);
            v3_cpp_obj_terminate(component);
            for (void** face :
                 {reinterpret_cast<void**>(processor), reinterpret_cast<void**>(controller),
                  reinterpret_cast<void**>(mapping), reinterpret_cast<void**>(units),
                  reinterpret_cast<void**>(component)}) {
                if (face) {
                    v3_cpp_obj_unref(reinterpret_cast<v3_funknown**>(face));
                }
            }
            // Clearing component here and library below means a second unload, such as the
            // destructor's after an explicit call, does nothing.
            component = nullptr;
        }
        if (library) {
            if (auto exit =
                    reinterpret_cast<bool (*)()>(findLibrarySymbol(library, "ModuleExit"))) {
                exit();
            }
            closeLibrary(library);
            library = nullptr;
        }
    }

    // Asks the component for another interface and gives null on refusal; the reference gained
    // belongs to the caller.
    template <typename T> T** query(const v3_tuid iid) {
        void* object = nullptr;
        return v3_cpp_obj_query_interface(component, iid, reinterpret_cast<T***>(&object)) == V3_OK
                   ? static_cast<T**>(object)
                   : nullptr;
    }

    v3_funknown** context() { return reinterpret_cast<v3_funknown**>(&application); }
    v3_component* comp() { return v3_cpp_obj(component); }
    v3_audio_processor* proc() { return v3_cpp_obj(processor); }
    v3_edit_controller* ctrl() { return v3_cpp_obj(controller); }

    // Sets up realtime 32-bit processing at rate and maxFrames, then activates the component and
    // starts processing; it stops at the first failing call and must follow a successful load().
    bool start(double rate = 44100.0, int32_t maxFrames = 1024) {
        v3_process_setup setup{V3_REALTIME, V3_SAMPLE_32, maxFrames, rate};
        return proc()->setup_processing(processor, &setup) == V3_OK &&
               comp()->set_active(component, true) == V3_OK &&
               proc()->set_processing(processor, true) == V3_OK;
    }

    // One block: input from in (both channels alike; empty: silence), output into left and
    // right; the parameter changes and events given. Answers the plug-in's result.
    v3_result process(int32_t frames, vst3test::SChanges changes = {},
                      std::vector<v3_event> events = {}, const std::vector<float>& in = {}) {
        // Outputs start zeroed, so samples the plug-in leaves unwritten read as silence.
        left.assign(size_t(frames), 0.0f);
        right.assign(size_t(frames), 0.0f);
        input = in;
        // Pads or cuts the input to frames: three samples with frames 8 gain five zeros; this one
        // buffer feeds both input channels.
        input.resize(size_t(frames), 0.0f);
        float* inChannels[2] = {input.data(), input.data()};
        float* outChannels[2] = {left.data(), right.data()};
        v3_audio_bus_buffers inBus{};
        inBus.num_channels = 2;
        inBus.channel_buffers_32 = inChannels;
        v3_audio_bus_buffers outBus{};
        outBus.num_channels = 2;
        outBus.channel_buffers_32 = outChannels;
        // changes arrives by value and is often empty, so its table is set here before its address
        // is handed over.
        changes.table = &vst3test::kChangesTable;
        // list lives on the stack and is valid only during the process call below.
        vst3test::SEvents list{&vst3test::kEventsTable, std::move(events)};
        // output is reset for every block, so afterwards it holds only what the plug-in reported
        // in this call.
        output = vst3test::SChanges{&vst3test::kChangesTable, {}};
        v3_process_data data{};
        data.process_mode = V3_REALTIME;
        data.symbolic_sample_size = V3_SAMPLE_32;
        data.nframes = frames;
        data.num_input_buses = 1;
        data.num_output_buses = 1;
        data.inputs = &inBus;
        data.outputs = &outBus;
        data.input_params = changes.record();
        data.output_params = output.record();
        data.input_events = list.record();
        const v3_result result = proc()->process(processor, &data);
        // Read after the call because the plug-in writes it: bit n set means output channel n was
        // marked silent.
        silence = outBus.channel_silence_bitset;
        return result;
    }

    // Collects get_state output into a growing stream; a failing call is reported as a test
    // failure, and whatever was written is still returned.
    std::vector<uint8_t> save() {
        vst3test::SStream stream{&vst3test::kStreamTable, {}};
        EXPECT_EQ(comp()->get_state(component, stream.record()), V3_OK);
        return stream.bytes;
    }

    // Feeds bytes to set_state from the start, at most chunk bytes per read, so a small chunk
    // makes the plug-in receive short reads.
    v3_result load(const std::vector<uint8_t>& bytes, size_t chunk = size_t(1) << 20) {
        vst3test::SStream stream{&vst3test::kStreamTable, bytes, 0, chunk};
        return comp()->set_state(component, stream.record());
    }

    // The normalised value, from 0 to 1, as the controller reports it.
    double value(v3_param_id id) { return ctrl()->get_parameter_normalised(controller, id); }

    void* library = nullptr;
    v3_plugin_factory** factory = nullptr;
    v3_tuid classId = {};
    v3_component** component = nullptr;
    v3_audio_processor** processor = nullptr;
    v3_edit_controller** controller = nullptr;
    v3_midi_mapping** mapping = nullptr;
    v3_unit_information** units = nullptr;
    // Table pointers are set at construction, so these objects can be handed to the plug-in at any
    // time.
    vst3test::SHostApplication application{&vst3test::kApplicationTable};
    vst3test::SHandler handler{&vst3test::kHandlerTable, {}};
    vst3test::SChanges output{&vst3test::kChangesTable, {}};
    // Block buffers, resized by each process() call to its frame count.
    std::vector<float> left, right, input;
    uint64_t silence = 0;
};
