#include <algorithm>
#include <cstring>

#include "instrument/program_record.h"
#include "tools/talvir-host/clap_adapter_plugin.h"

// Events, processing, parameters and the state (with the programs inside it) of the CLAP
// plug-in behind our host record.
namespace {

constexpr int kStatusNoteOff = 0x80;
constexpr int kStatusNoteOn = 0x90;

// The events of one process call: a stretch of the adapter's pending list.
struct SEventView {
    const CClapAdapter::SEventSlot* first;
    uint32_t count;
    uint32_t timeOffset;
    CClapAdapter::SEventSlot scratch; // the event handed out last, its time within the call
};

uint32_t viewSize(const clap_input_events_t* list) {
    return static_cast<const SEventView*>(list->ctx)->count;
}

const clap_event_header_t* viewGet(const clap_input_events_t* list, uint32_t index) {
    SEventView* view = static_cast<SEventView*>(list->ctx);
    if (index >= view->count) {
        return nullptr;
    }
    view->scratch = view->first[index];
    view->scratch.header.time -= view->timeOffset;
    return &view->scratch.header;
}

bool outputPush(const clap_output_events_t* list, const clap_event_header_t* event) {
    return static_cast<CClapAdapter*>(list->ctx)->receive(event);
}

clap_event_header_t headerFor(uint16_t type, uint32_t size, uint32_t time) {
    return clap_event_header_t{size, time, CLAP_CORE_EVENT_SPACE_ID, type, 0};
}

struct SReader {
    const std::vector<uint8_t>* bytes;
    size_t position;
};

int64_t readBytes(const clap_istream_t* stream, void* buffer, uint64_t size) {
    SReader* reader = static_cast<SReader*>(stream->ctx);
    const size_t left = reader->bytes->size() - reader->position;
    const size_t n = size < left ? static_cast<size_t>(size) : left;
    if (n > 0) {
        std::memcpy(buffer, reader->bytes->data() + reader->position, n);
    }
    reader->position += n;
    return static_cast<int64_t>(n);
}

int64_t writeBytes(const clap_ostream_t* stream, const void* buffer, uint64_t size) {
    auto* bytes = static_cast<std::vector<uint8_t>*>(stream->ctx);
    const auto* data = static_cast<const uint8_t*>(buffer);
    bytes->insert(bytes->end(), data, data + size);
    return static_cast<int64_t>(size);
}

} // namespace

void CClapAdapter::queueMidi(const VstEvents* events) {
    if (!events) {
        return;
    }
    VstEvent* const* list = &events->events[0];
    for (int32_t i = 0; i < events->numEvents; ++i) {
        const VstEvent* event = list[i];
        if (!event || event->type != kVstMidiType) {
            continue;
        }
        VstMidiEvent midi;
        std::memcpy(&midi, event, sizeof midi);
        const uint32_t time = midi.deltaFrames > 0 ? static_cast<uint32_t>(midi.deltaFrames) : 0;
        const int status = static_cast<uint8_t>(midi.midiData[0]) & 0xF0;
        const int channel = static_cast<uint8_t>(midi.midiData[0]) & 0x0F;
        const int key = static_cast<uint8_t>(midi.midiData[1]) & 0x7F;
        const int velocity = static_cast<uint8_t>(midi.midiData[2]) & 0x7F;
        SEventSlot slot;
        std::memset(&slot, 0, sizeof slot);
        if (status == kStatusNoteOn || status == kStatusNoteOff) {
            // Notes travel as the plug-in's own note events, velocity as a fraction of 127.
            const bool on = status == kStatusNoteOn && velocity > 0;
            slot.note.header = headerFor(on ? CLAP_EVENT_NOTE_ON : CLAP_EVENT_NOTE_OFF,
                                         sizeof(clap_event_note_t), time);
            slot.note.note_id = -1;
            slot.note.port_index = 0;
            slot.note.channel = static_cast<int16_t>(channel);
            slot.note.key = static_cast<int16_t>(key);
            slot.note.velocity = on ? velocity / 127.0 : 0.0;
        } else {
            slot.midi.header = headerFor(CLAP_EVENT_MIDI, sizeof(clap_event_midi_t), time);
            slot.midi.port_index = 0;
            std::memcpy(slot.midi.data, midi.midiData, 3);
        }
        pendingEvents.push_back(slot);
    }
}

void CClapAdapter::setParameter(int32_t index, float value) {
    if (!params || index < 0 || index >= effect.numParams) {
        return;
    }
    if (!processing) {
        flushParameter(index, value);
        return;
    }
    // Delivered with the next block, at its start.
    SEventSlot slot;
    std::memset(&slot, 0, sizeof slot);
    slot.param.header = headerFor(CLAP_EVENT_PARAM_VALUE, sizeof(clap_event_param_value_t), 0);
    slot.param.param_id = static_cast<clap_id>(index);
    slot.param.note_id = -1;
    slot.param.port_index = -1;
    slot.param.channel = -1;
    slot.param.key = -1;
    slot.param.value = value;
    pendingEvents.push_back(slot);
}

float CClapAdapter::getParameter(int32_t index) {
    double value = 0.0;
    if (!params || index < 0 || index >= effect.numParams ||
        !params->get_value(plugin, static_cast<clap_id>(index), &value)) {
        return 0.0f;
    }
    return static_cast<float>(value);
}

void CClapAdapter::flushParameter(int32_t index, double value) {
    SEventSlot slot;
    std::memset(&slot, 0, sizeof slot);
    slot.param.header = headerFor(CLAP_EVENT_PARAM_VALUE, sizeof(clap_event_param_value_t), 0);
    slot.param.param_id = static_cast<clap_id>(index);
    slot.param.note_id = -1;
    slot.param.port_index = -1;
    slot.param.channel = -1;
    slot.param.key = -1;
    slot.param.value = value;
    SEventView view{&slot, index >= 0 ? 1u : 0u, 0, {}};
    const clap_input_events_t in{&view, viewSize, viewGet};
    const clap_output_events_t out{this, outputPush};
    params->flush(plugin, &in, &out);
}

void CClapAdapter::process(float** inputs, float** outputs, int32_t frames, bool accumulate) {
    if (frames <= 0 || !outputs || (!active && !activate())) {
        return;
    }
    // Notes and parameters in time order; at equal times as they came (parameters first).
    std::stable_sort(
        pendingEvents.begin(), pendingEvents.end(),
        [](const SEventSlot& a, const SEventSlot& b) { return a.header.time < b.header.time; });
    const int32_t inCount = std::min(effect.numInputs, 8);
    const int32_t outCount = std::min(effect.numOutputs, 8);
    size_t nextEvent = 0;
    for (int32_t start = 0; start < frames; start += static_cast<int32_t>(blockSize)) {
        const uint32_t n = std::min(blockSize, static_cast<uint32_t>(frames - start));
        const bool last = start + static_cast<int32_t>(n) >= frames;
        size_t end = nextEvent;
        while (end < pendingEvents.size() &&
               (last || pendingEvents[end].header.time < static_cast<uint32_t>(start) + n)) {
            ++end;
        }
        float* in[8] = {};
        float* out[8] = {};
        for (int32_t c = 0; c < inCount; ++c) {
            in[c] = inputs && inputs[c] ? inputs[c] + start : nullptr;
        }
        for (int32_t c = 0; c < outCount; ++c) {
            out[c] = accumulate ? accumulateBuffer.data() + static_cast<size_t>(c) * blockSize
                                : outputs[c] + start;
        }
        clap_audio_buffer_t inPort{in, nullptr, static_cast<uint32_t>(inCount), 0, 0};
        clap_audio_buffer_t outPort{out, nullptr, static_cast<uint32_t>(outCount), 0, 0};
        SEventView view{pendingEvents.data() + nextEvent,
                        static_cast<uint32_t>(end - nextEvent),
                        static_cast<uint32_t>(start),
                        {}};
        const clap_input_events_t inEvents{&view, viewSize, viewGet};
        const clap_output_events_t outEvents{this, outputPush};
        clap_process_t call{};
        call.steady_time = steadyTime;
        call.frames_count = n;
        call.audio_inputs = inCount > 0 ? &inPort : nullptr;
        call.audio_outputs = &outPort;
        call.audio_inputs_count = inCount > 0 ? 1 : 0;
        call.audio_outputs_count = 1;
        call.in_events = &inEvents;
        call.out_events = &outEvents;
        processingNow = true;
        plugin->process(plugin, &call);
        processingNow = false;
        steadyTime += n;
        nextEvent = end;
        if (accumulate) {
            for (int32_t c = 0; c < outCount; ++c) {
                for (uint32_t i = 0; i < n; ++i) {
                    outputs[c][start + static_cast<int32_t>(i)] += out[c][i];
                }
            }
        }
    }
    pendingEvents.clear();
}

bool CClapAdapter::saveState(std::vector<uint8_t>& bytes) {
    bytes.clear();
    if (!state) {
        return false;
    }
    const clap_ostream_t stream{&bytes, writeBytes};
    return state->save(plugin, &stream);
}

bool CClapAdapter::loadState(const std::vector<uint8_t>& bytes) {
    if (!state) {
        return false;
    }
    SReader reader{&bytes, 0};
    const clap_istream_t stream{&reader, readBytes};
    return state->load(plugin, &stream);
}

intptr_t CClapAdapter::programRequest(int32_t opcode, int32_t index, intptr_t value, void* ptr) {
    std::vector<uint8_t> bytes;
    if (!saveState(bytes)) {
        return 0;
    }
    const SessionStateLoad load = [this](const std::vector<uint8_t>& state) {
        return loadState(state);
    };
    return answerSessionProgramRequest(bytes, load, chunk, opcode, index, value, ptr);
}
