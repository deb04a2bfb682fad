#pragma once
#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <travesty/audio_processor.h>
#include <travesty/component.h>
#include <travesty/edit_controller.h>
#include <travesty/events.h>
#include <travesty/factory.h>
#include <travesty/host.h>
#include <travesty/message.h>
#include <travesty/unit.h>
#include <travesty/view.h>

// The host's side of the VST3 interfaces our host hands a plug-in, and small helpers for
// calling the plug-in's interfaces. An interface pointer is the address of a pointer to the
// interface's table of functions, which start with the three of FUnknown.

class CVst3Adapter;

// Tables the headers give no C++ shape for.
struct SVst3HandlerTable : v3_funknown {
    v3_component_handler handler;
};
struct SVst3StreamTable : v3_funknown {
    v3_bstream stream;
};

// The table of an interface pointer.
template <typename Table> const Table* tableOf(void* object) {
    return *static_cast<Table* const*>(object);
}
// The object's interface iid, referenced; null when it has none.
void* queryInterface(void* object, const v3_tuid iid);
// Drops our reference and forgets the pointer.
void releaseInterface(void*& object);

// UTF-16 texts of the interfaces, to and from UTF-8.
std::string textOf(const int16_t* text, size_t capacity);
void copyText(int16_t* dest, const std::string& text, size_t capacity);

// The host objects, one each for an instance: the application (the plug-in's context), the
// component handler (edits, restarts) and the frame around the editor's view.
template <typename Table> struct SHostObject {
    const Table* table;
    CVst3Adapter* adapter;
};
struct CVst3HostObjects {
    explicit CVst3HostObjects(CVst3Adapter* adapter);
    SHostObject<v3_host_application_cpp> application;
    SHostObject<SVst3HandlerTable> handler;
    SHostObject<v3_plugin_frame_cpp> frame;
    SHostObject<v3_run_loop_cpp> runLoop;
};

// The run loop a Linux editor registers its display connection's handler and its timers
// with; dispatch() runs whatever is due, from the host's loop.
class CVst3RunLoop {
public:
    bool addHandler(void* handler, int fd);
    bool addTimer(void* handler, uint64_t periodMs);
    bool remove(void* handler);
    void dispatch();
    size_t size() const { return handlers.size() + timers.size(); }

private:
    struct STimer {
        void* handler;
        std::chrono::milliseconds period;
        std::chrono::steady_clock::time_point due;
    };
    std::vector<std::pair<void*, int>> handlers;
    std::vector<STimer> timers;
};
// True when the descriptor has data to read (never on Windows, whose editors use no run loop).
bool descriptorReady(int fd);

// The events of one process call.
struct CVst3EventList {
    CVst3EventList();
    const v3_event_list_cpp* table;
    std::vector<v3_event> list;
    void* object() { return &table; }
};

// Parameter changes of one process call: a queue of (offset, value) points for each
// parameter. The queues never move: the plug-in may hold on to them through the call.
struct CVst3ParameterChanges {
    static constexpr size_t kMaxQueues = 512;
    CVst3ParameterChanges();
    struct SQueue {
        const v3_param_value_queue_cpp* table;
        v3_param_id id;
        std::vector<std::pair<int32_t, double>> points;
    };
    const v3_param_changes_cpp* table;
    std::vector<SQueue> queues;
    size_t used = 0;
    void* object() { return &table; }
    // Adds a point to the parameter's queue, keeping the points in time order.
    bool add(v3_param_id id, int32_t offset, double value);
    bool empty() const { return used == 0; }
    void clear();
};

// A stream over bytes in memory: reading from the start of a copy, or writing to its end.
struct CVst3MemoryStream {
    explicit CVst3MemoryStream(std::vector<uint8_t> bytes = {});
    const SVst3StreamTable* table;
    std::vector<uint8_t> bytes;
    int64_t position = 0;
    void* object() { return &table; }
};
