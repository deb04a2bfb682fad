#include "tools/talvir-host/vst3_interfaces.h"

#include <algorithm>
#include <cstring>

// Our objects live as long as the adapter that owns them: counting references is not needed.
namespace {

uint32_t V3_API keepReference(void*) {
    return 1;
}

// Answers the object itself for FUnknown and its own interface.
template <const v3_tuid& kIid>
v3_result V3_API answerSelf(void* self, const v3_tuid iid, void** object) {
    if (!object) {
        return V3_INVALID_ARG;
    }
    if (v3_tuid_match(iid, v3_funknown_iid) || v3_tuid_match(iid, kIid)) {
        *object = self;
        return V3_OK;
    }
    *object = nullptr;
    return V3_NO_INTERFACE;
}

CVst3EventList& eventsOf(void* self) {
    return *static_cast<CVst3EventList*>(self);
}

uint32_t V3_API eventCount(void* self) {
    return static_cast<uint32_t>(eventsOf(self).list.size());
}

v3_result V3_API eventAt(void* self, int32_t index, v3_event* event) {
    const CVst3EventList& events = eventsOf(self);
    if (!event || index < 0 || static_cast<size_t>(index) >= events.list.size()) {
        return V3_INVALID_ARG;
    }
    *event = events.list[static_cast<size_t>(index)];
    return V3_OK;
}

v3_result V3_API eventAdd(void* self, v3_event* event) {
    if (!event) {
        return V3_INVALID_ARG;
    }
    eventsOf(self).list.push_back(*event);
    return V3_OK;
}

const v3_event_list_cpp kEventListTable = {
    {answerSelf<v3_event_list_iid>, keepReference, keepReference}, {eventCount, eventAt, eventAdd}};

CVst3ParameterChanges::SQueue& queueOf(void* self) {
    return *static_cast<CVst3ParameterChanges::SQueue*>(self);
}

v3_param_id V3_API queueId(void* self) {
    return queueOf(self).id;
}

int32_t V3_API queuePointCount(void* self) {
    return static_cast<int32_t>(queueOf(self).points.size());
}

v3_result V3_API queuePoint(void* self, int32_t index, int32_t* offset, double* value) {
    const CVst3ParameterChanges::SQueue& queue = queueOf(self);
    if (!offset || !value || index < 0 || static_cast<size_t>(index) >= queue.points.size()) {
        return V3_INVALID_ARG;
    }
    *offset = queue.points[static_cast<size_t>(index)].first;
    *value = queue.points[static_cast<size_t>(index)].second;
    return V3_OK;
}

v3_result V3_API queueAddPoint(void* self, int32_t offset, double value, int32_t* index) {
    CVst3ParameterChanges::SQueue& queue = queueOf(self);
    queue.points.emplace_back(offset, value);
    if (index) {
        *index = static_cast<int32_t>(queue.points.size()) - 1;
    }
    return V3_OK;
}

const v3_param_value_queue_cpp kQueueTable = {
    {answerSelf<v3_param_value_queue_iid>, keepReference, keepReference},
    {queueId, queuePointCount, queuePoint, queueAddPoint}};

CVst3ParameterChanges& changesOf(void* self) {
    return *static_cast<CVst3ParameterChanges*>(self);
}

int32_t V3_API changesCount(void* self) {
    return static_cast<int32_t>(changesOf(self).used);
}

v3_param_value_queue** V3_API changesQueue(void* self, int32_t index) {
    CVst3ParameterChanges& changes = changesOf(self);
    if (index < 0 || static_cast<size_t>(index) >= changes.used) {
        return nullptr;
    }
    return reinterpret_cast<v3_param_value_queue**>(&changes.queues[static_cast<size_t>(index)]);
}

v3_param_value_queue** V3_API changesAddQueue(void* self, v3_param_id* id, int32_t* index) {
    CVst3ParameterChanges& changes = changesOf(self);
    if (!id) {
        return nullptr;
    }
    for (size_t i = 0; i < changes.used; ++i) {
        if (changes.queues[i].id == *id) {
            if (index) {
                *index = static_cast<int32_t>(i);
            }
            return reinterpret_cast<v3_param_value_queue**>(&changes.queues[i]);
        }
    }
    if (changes.used == changes.queues.size()) {
        return nullptr;
    }
    CVst3ParameterChanges::SQueue& queue = changes.queues[changes.used];
    queue.id = *id;
    queue.points.clear();
    if (index) {
        *index = static_cast<int32_t>(changes.used);
    }
    ++changes.used;
    return reinterpret_cast<v3_param_value_queue**>(&queue);
}

const v3_param_changes_cpp kChangesTable = {
    {answerSelf<v3_param_changes_iid>, keepReference, keepReference},
    {changesCount, changesQueue, changesAddQueue}};

CVst3MemoryStream& streamOf(void* self) {
    return *static_cast<CVst3MemoryStream*>(self);
}

v3_result V3_API streamRead(void* self, void* buffer, int32_t size, int32_t* done) {
    CVst3MemoryStream& stream = streamOf(self);
    if (!buffer || size < 0) {
        return V3_INVALID_ARG;
    }
    const int64_t left = static_cast<int64_t>(stream.bytes.size()) - stream.position;
    const int32_t n = static_cast<int32_t>(std::max<int64_t>(0, std::min<int64_t>(size, left)));
    if (n > 0) {
        std::memcpy(buffer, stream.bytes.data() + stream.position, static_cast<size_t>(n));
    }
    stream.position += n;
    if (done) {
        *done = n;
    }
    return V3_OK;
}

v3_result V3_API streamWrite(void* self, void* buffer, int32_t size, int32_t* done) {
    CVst3MemoryStream& stream = streamOf(self);
    if (!buffer || size < 0) {
        return V3_INVALID_ARG;
    }
    const auto* data = static_cast<const uint8_t*>(buffer);
    const size_t at = static_cast<size_t>(stream.position);
    if (stream.bytes.size() < at + static_cast<size_t>(size)) {
        stream.bytes.resize(at + static_cast<size_t>(size));
    }
    std::copy(data, data + size, stream.bytes.begin() + static_cast<std::ptrdiff_t>(at));
    stream.position += size;
    if (done) {
        *done = size;
    }
    return V3_OK;
}

v3_result V3_API streamSeek(void* self, int64_t position, int32_t mode, int64_t* result) {
    CVst3MemoryStream& stream = streamOf(self);
    int64_t base = 0;
    if (mode == V3_SEEK_CUR) {
        base = stream.position;
    } else if (mode == V3_SEEK_END) {
        base = static_cast<int64_t>(stream.bytes.size());
    } else if (mode != V3_SEEK_SET) {
        return V3_INVALID_ARG;
    }
    const int64_t target = base + position;
    if (target < 0 || target > static_cast<int64_t>(stream.bytes.size())) {
        return V3_INVALID_ARG;
    }
    stream.position = target;
    if (result) {
        *result = target;
    }
    return V3_OK;
}

v3_result V3_API streamTell(void* self, int64_t* position) {
    if (!position) {
        return V3_INVALID_ARG;
    }
    *position = streamOf(self).position;
    return V3_OK;
}

const SVst3StreamTable kStreamTable = {{answerSelf<v3_bstream_iid>, keepReference, keepReference},
                                       {streamRead, streamWrite, streamSeek, streamTell}};

} // namespace

void* queryInterface(void* object, const v3_tuid iid) {
    void* found = nullptr;
    if (object && tableOf<v3_funknown>(object)->query_interface(object, iid, &found) == V3_OK) {
        return found;
    }
    return nullptr;
}

void releaseInterface(void*& object) {
    if (object) {
        tableOf<v3_funknown>(object)->unref(object);
        object = nullptr;
    }
}

std::string textOf(const int16_t* text, size_t capacity) {
    std::string result;
    for (size_t i = 0; i < capacity && text[i] != 0; ++i) {
        const uint32_t c = static_cast<uint16_t>(text[i]);
        if (c < 0x80) {
            result += static_cast<char>(c);
        } else if (c < 0x800) {
            result += static_cast<char>(0xC0 | (c >> 6));
            result += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            result += static_cast<char>(0xE0 | (c >> 12));
            result += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            result += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return result;
}

void copyText(int16_t* dest, const std::string& text, size_t capacity) {
    size_t n = 0;
    for (size_t i = 0; i < text.size() && n + 1 < capacity;) {
        const auto byte = static_cast<uint8_t>(text[i]);
        uint32_t c = byte;
        size_t length = 1;
        if (byte >= 0xE0 && i + 2 < text.size()) {
            c = ((byte & 0x0Fu) << 12) | ((static_cast<uint8_t>(text[i + 1]) & 0x3Fu) << 6) |
                (static_cast<uint8_t>(text[i + 2]) & 0x3Fu);
            length = 3;
        } else if (byte >= 0xC0 && i + 1 < text.size()) {
            c = ((byte & 0x1Fu) << 6) | (static_cast<uint8_t>(text[i + 1]) & 0x3Fu);
            length = 2;
        }
        dest[n++] = static_cast<int16_t>(c);
        i += length;
    }
    if (capacity > 0) {
        dest[n] = 0;
    }
}

bool CVst3RunLoop::addHandler(void* handler, int fd) {
    if (!handler || fd < 0) {
        return false;
    }
    handlers.emplace_back(handler, fd);
    return true;
}

bool CVst3RunLoop::addTimer(void* handler, uint64_t periodMs) {
    if (!handler || periodMs == 0) {
        return false;
    }
    const std::chrono::milliseconds period(std::min<uint64_t>(periodMs, 3600000));
    timers.push_back(STimer{handler, period, std::chrono::steady_clock::now() + period});
    return true;
}

bool CVst3RunLoop::remove(void* handler) {
    const size_t before = size();
    handlers.erase(std::remove_if(handlers.begin(), handlers.end(),
                                  [handler](const auto& h) { return h.first == handler; }),
                   handlers.end());
    timers.erase(std::remove_if(timers.begin(), timers.end(),
                                [handler](const STimer& t) { return t.handler == handler; }),
                 timers.end());
    return size() != before;
}

void CVst3RunLoop::dispatch() {
    // Copies: a handler may register or remove handlers while it runs.
    const auto ready = handlers;
    for (const auto& [handler, fd] : ready) {
        if (descriptorReady(fd)) {
            tableOf<v3_event_handler_cpp>(handler)->handler.on_fd_is_set(handler, fd);
        }
    }
    const auto now = std::chrono::steady_clock::now();
    const std::vector<STimer> due = timers;
    for (const STimer& timer : due) {
        if (timer.due <= now) {
            for (STimer& t : timers) {
                if (t.handler == timer.handler) {
                    t.due = now + t.period;
                }
            }
            tableOf<v3_timer_handler_cpp>(timer.handler)->timer.on_timer(timer.handler);
        }
    }
}

CVst3EventList::CVst3EventList() : table(&kEventListTable) {
    list.reserve(4096);
}

CVst3ParameterChanges::CVst3ParameterChanges() : table(&kChangesTable) {
    queues.resize(kMaxQueues, SQueue{&kQueueTable, 0, {}});
}

bool CVst3ParameterChanges::add(v3_param_id id, int32_t offset, double value) {
    v3_param_id key = id;
    int32_t index = 0;
    void* queue = changesAddQueue(&table, &key, &index);
    if (!queue) {
        return false;
    }
    auto& points = queueOf(queue).points;
    // A later point at the same offset replaces the earlier one, as hosts' queues do.
    if (!points.empty() && points.back().first == offset) {
        points.back().second = value;
        return true;
    }
    auto at = std::upper_bound(points.begin(), points.end(), offset,
                               [](int32_t o, const auto& point) { return o < point.first; });
    points.insert(at, {offset, value});
    return true;
}

void CVst3ParameterChanges::clear() {
    for (size_t i = 0; i < used; ++i) {
        queues[i].points.clear();
    }
    used = 0;
}

CVst3MemoryStream::CVst3MemoryStream(std::vector<uint8_t> bytes)
    : table(&kStreamTable), bytes(std::move(bytes)) {}
