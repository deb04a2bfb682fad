/*
 * Turns one VST3 process call into calls on the instrument. Parameter points, program changes,
 * proxy-controller points and note events are first gathered into `scheduled` and sorted by
 * offset, with arrival order breaking ties. The block is then rendered in stretches that end at
 * each parameter or program change. MIDI bytes are batched with deltas from the current stretch's
 * start and are delivered before that stretch renders. After rendering, output silence flags are
 * set and values changed inside the instrument are reported back as output parameter changes.
 */
#include <algorithm>
#include <cmath>
#include <cstring>

#include "instrument/instrument.h"
#include "vst3/vst3_parameter_ids.h"
#include "vst3/vst3_plugin.h"

// Processing: the block's parameter changes and events in time order, the block split where
// parameters and programs change, MIDI messages (notes, and the controllers and pitch bend
// that arrive as proxy parameters) handed to the instrument at their offsets.
namespace {

constexpr uint8_t kStatusNoteOff = 0x80;
constexpr uint8_t kStatusNoteOn = 0x90;
constexpr int32_t kMaxBlock = 1 << 24;
// Queues and points one block reads at most (a host's counts are not trusted further).
constexpr int32_t kMaxQueues = 4096;
constexpr int32_t kMaxPoints = 4096;

// VST3 velocity 0..1 as a MIDI velocity: round(v x 127), at least 1 for a note-on.
uint8_t noteOnVelocity(float velocity) {
    // Also catches NaN, because `!(v > 0)` is true for it. Zero, negative and NaN velocities all
    // give 1.
    if (!(velocity > 0.0f)) {
        return 1;
    }
    // For example, 0.5 gives round(63.5) = 64, and 0.001 gives round(0.127) = 0, which is then
    // raised to 1.
    const double scaled = std::round(static_cast<double>(velocity) * 127.0);
    return static_cast<uint8_t>(scaled < 1.0 ? 1 : (scaled > 127.0 ? 127 : scaled));
}

// Clamps a host offset into the block. With 512 frames, an offset of 600 becomes 511 and -3
// becomes 0. An empty block always gives 0.
int32_t offsetIn(int32_t offset, int32_t frames) {
    if (frames <= 0 || offset < 0) {
        return 0;
    }
    return offset < frames ? offset : frames - 1;
}

bool channelsUsable(const v3_audio_bus_buffers& bus) {
    return bus.num_channels > 0 && bus.channel_buffers_32;
}

// Used when a block is refused. It zeroes up to 8 output buses of up to 64 channels each and marks
// every channel of those buses silent.
void clearOutputs(const v3_process_data* data, int32_t frames) {
    if (!data->outputs || frames <= 0 || frames > kMaxBlock) {
        return;
    }
    for (int32_t b = 0; b < data->num_output_buses && b < 8; ++b) {
        v3_audio_bus_buffers& bus = data->outputs[b];
        for (int32_t c = 0; channelsUsable(bus) && c < bus.num_channels && c < 64; ++c) {
            if (bus.channel_buffers_32[c]) {
                std::memset(bus.channel_buffers_32[c], 0, sizeof(float) * size_t(frames));
            }
        }
        bus.channel_silence_bitset = ~uint64_t{0};
    }
}

} // namespace

// Items past `kScheduleSize` are dropped. `order` records the arrival index so the sort in
// `process` keeps equal-offset items in the order they were scheduled.
void CVst3Plugin::schedule(const SScheduled& item) {
    if (scheduledCount < kScheduleSize) {
        scheduled[scheduledCount] = item;
        scheduled[scheduledCount].order = scheduledCount;
        ++scheduledCount;
    }
}

void CVst3Plugin::scheduleParameterChanges(v3_param_changes** changes, int32_t frames) {
    if (!changes || !*changes) {
        return;
    }
    v3_param_changes* calls = v3_cpp_obj(changes);
    if (!calls->get_param_count || !calls->get_param_data) {
        return;
    }
    // Both counts come from the host and are capped, so a huge count only costs a bounded loop.
    const int32_t queues = std::min(calls->get_param_count(changes), kMaxQueues);
    for (int32_t q = 0; q < queues; ++q) {
        v3_param_value_queue** queue = calls->get_param_data(changes, q);
        if (!queue || !*queue) {
            continue;
        }
        v3_param_value_queue* points = v3_cpp_obj(queue);
        if (!points->get_param_id || !points->get_point_count || !points->get_point) {
            continue;
        }
        const v3_param_id id = points->get_param_id(queue);
        const int slot = vst3ProxySlot(id);
        // Keeps only instrument parameters (ids below `kNumParams`), the program id and
        // proxy-controller ids; other ids are skipped whole.
        if (id >= static_cast<v3_param_id>(kNumParams) && id != kVst3ProgramId && slot < 0) {
            continue;
        }
        const int32_t count = std::min(points->get_point_count(queue), kMaxPoints);
        for (int32_t p = 0; p < count; ++p) {
            int32_t offset = 0;
            double value = 0.0;
            // A point that cannot be read or holds a non-finite value is dropped alone; the rest
            // of the queue still counts.
            if (points->get_point(queue, p, &offset, &value) != V3_OK || !std::isfinite(value)) {
                continue;
            }
            SScheduled item{};
            item.offset = offsetIn(offset, frames);
            item.value = value < 0.0 ? 0.0 : (value > 1.0 ? 1.0 : value);
            if (slot >= 0) {
                item.kind = kMidi;
                // Proxy controllers become MIDI bytes built from the clamped value, so they are
                // queued like note events and never split the block.
                vst3ProxyMessage(slot, item.value, item.bytes);
            } else {
                item.kind = id == kVst3ProgramId ? kProgram : kParameter;
                item.index = static_cast<int32_t>(id);
            }
            schedule(item);
        }
    }
}

void CVst3Plugin::scheduleEvents(v3_event_list** events, int32_t frames) {
    // No events are read while the event bus is inactive.
    if (!events || !*events || !eventBusActive) {
        return;
    }
    v3_event_list* calls = v3_cpp_obj(events);
    if (!calls->get_event_count || !calls->get_event) {
        return;
    }
    // Counts beyond the schedule's capacity could never be stored, so reading stops there.
    const uint32_t count = std::min<uint32_t>(calls->get_event_count(events), kScheduleSize);
    for (uint32_t i = 0; i < count; ++i) {
        v3_event event;
        // Zeroed first so any fields that `get_event` leaves unset read as zero.
        std::memset(&event, 0, sizeof event);
        if (calls->get_event(events, static_cast<int32_t>(i), &event) != V3_OK ||
            event.bus_index != 0) {
            continue;
        }
        SScheduled item{};
        item.kind = kMidi;
        item.offset = offsetIn(event.sample_offset, frames);
        if (event.type == V3_EVENT_NOTE_ON) {
            const v3_event_note_on& note = event.note_on;
            if (note.pitch < 0 || note.pitch > 127) {
                continue;
            }
            const bool off = note.velocity == 0.0f; // a note-on at velocity 0 is its note-off
            // A channel outside 0..15 is sent as channel 0. A velocity-0 note-on becomes a
            // note-off with the default release velocity 64.
            item.bytes[0] =
                static_cast<uint8_t>((off ? kStatusNoteOff : kStatusNoteOn) |
                                     (note.channel >= 0 && note.channel < 16 ? note.channel : 0));
            item.bytes[1] = static_cast<uint8_t>(note.pitch);
            item.bytes[2] = off ? 64 : noteOnVelocity(note.velocity);
        } else if (event.type == V3_EVENT_NOTE_OFF) {
            const v3_event_note_off& note = event.note_off;
            if (note.pitch < 0 || note.pitch > 127) {
                continue;
            }
            item.bytes[0] = static_cast<uint8_t>(
                kStatusNoteOff | (note.channel >= 0 && note.channel < 16 ? note.channel : 0));
            item.bytes[1] = static_cast<uint8_t>(note.pitch);
            item.bytes[2] = 64;
        } else {
            // Event types other than note-on and note-off are ignored.
            continue;
        }
        schedule(item);
    }
}

// When the batch is full, it is delivered first, so a long run of MIDI at one position reaches the
// instrument in several `processEvents` calls.
void CVst3Plugin::queueMidi(const uint8_t bytes[3], int32_t deltaFrames) {
    if (queuedEvents == kEventBatch) {
        deliverQueuedEvents();
    }
    VstMidiEvent& record = eventRecords[queuedEvents++];
    std::memset(&record, 0, sizeof record);
    record.type = kVstMidiType;
    record.byteSize = sizeof(VstMidiEvent);
    record.deltaFrames = deltaFrames;
    std::memcpy(record.midiData, bytes, 3);
}

// Resets the batch after delivery. `process` also zeroes `queuedEvents` at the block's start.
void CVst3Plugin::deliverQueuedEvents() {
    if (queuedEvents == 0) {
        return;
    }
    eventBlock.numEvents = queuedEvents;
    eventBlock.reserved = 0;
    instrument->processEvents(reinterpret_cast<VstEvents*>(&eventBlock));
    queuedEvents = 0;
}

void CVst3Plugin::renderStretch(const v3_process_data* data, int32_t from, int32_t to) {
    // Runs before the empty-stretch check, so MIDI queued at an offset where a parameter also
    // changes still reaches the instrument before that change.
    deliverQueuedEvents();
    if (to <= from) {
        return;
    }
    // Without a usable input bus, both inputs read from `scratch[0]`, the same buffer that a
    // silent channel reads from.
    float* inputs[2] = {scratch[0] + from, scratch[0] + from};
    if (busActive[0] && data->num_input_buses > 0 && data->inputs) {
        const v3_audio_bus_buffers& bus = data->inputs[0];
        if (channelsUsable(bus) && bus.channel_buffers_32[0]) {
            // A channel the host marks silent is read as silence.
            const bool silent0 = (bus.channel_silence_bitset & 1u) != 0;
            inputs[0] = silent0 ? inputs[0] : bus.channel_buffers_32[0] + from;
            if (bus.num_channels >= 2 && bus.channel_buffers_32[1]) {
                const bool silent1 = (bus.channel_silence_bitset & 2u) != 0;
                inputs[1] = silent1 ? scratch[0] + from : bus.channel_buffers_32[1] + from;
            } else {
                // A mono input feeds both instrument inputs.
                inputs[1] = inputs[0];
            }
        }
    }
    // Output channels the host does not provide render into `scratch[1]` and `scratch[2]`, and
    // that output is discarded.
    float* outputs[2] = {scratch[1] + from, scratch[2] + from};
    if (data->num_output_buses > 0 && data->outputs) {
        const v3_audio_bus_buffers& bus = data->outputs[0];
        for (int32_t c = 0; channelsUsable(bus) && c < 2 && c < bus.num_channels; ++c) {
            if (bus.channel_buffers_32[c]) {
                outputs[c] = bus.channel_buffers_32[c] + from;
            }
        }
    }
    instrument->processReplacing(inputs, outputs, to - from);
}

v3_result CVst3Plugin::process(v3_process_data* data) {
    if (!data) {
        return V3_INVALID_ARG;
    }
    const int32_t frames = data->nframes;
    // A positive bus count with a null array makes the block unusable.
    const bool buffersListed = (data->num_output_buses <= 0 || data->outputs) &&
                               (data->num_input_buses <= 0 || data->inputs);
    if (!active || !instrument || frames < 0 || frames > preparedFrames || !buffersListed ||
        data->symbolic_sample_size != V3_SAMPLE_32) {
        // Outputs are only cleared when their layout can be trusted and the samples are 32-bit
        // floats.
        if (buffersListed && data->symbolic_sample_size == V3_SAMPLE_32) {
            clearOutputs(data, frames);
        }
        return V3_FALSE;
    }
    // `processingNow` tells `answerInstrument` to defer reporting while the block runs.
    processingNow = true;
    scheduledCount = 0;
    queuedEvents = 0;
    scheduleParameterChanges(data->input_params, frames);
    scheduleEvents(data->input_events, frames);
    // Sorting by offset, then by `order`, gives a stable time order even though `std::sort` itself
    // is not stable.
    std::sort(scheduled, scheduled + scheduledCount, [](const SScheduled& a, const SScheduled& b) {
        return a.offset != b.offset ? a.offset < b.offset : a.order < b.order;
    });
    int32_t position = 0;
    for (int32_t i = 0; i < scheduledCount; ++i) {
        const SScheduled& item = scheduled[i];
        if (item.kind == kMidi) {
            // The delta is measured from `position`, the start of the stretch still to be
            // rendered. An item at offset 300 after a change at 256 gets a delta of 44.
            queueMidi(item.bytes, item.offset - position);
            continue;
        }
        renderStretch(data, position, item.offset);
        position = item.offset;
        if (item.kind == kProgram) {
            // Maps 0..1 onto programs 0..31. For example, 0.5 gives lround(15.5) = 16.
            instrument->setProgram(static_cast<int32_t>(std::lround(item.value * 31.0)));
            reportPending = true;
        } else {
            instrument->setParameter(item.index, static_cast<float>(item.value));
        }
    }
    // Renders the remainder of the block and delivers any MIDI queued after the last change.
    renderStretch(data, position, frames);
    // Silence flags: an output channel that holds only zeros is marked silent.
    if (data->num_output_buses > 0 && data->outputs) {
        v3_audio_bus_buffers& bus = data->outputs[0];
        // A channel whose buffer is null, or a block of 0 frames, counts as silent.
        bus.channel_silence_bitset = 0;
        for (int32_t c = 0; channelsUsable(bus) && c < bus.num_channels && c < 64; ++c) {
            const float* samples = bus.channel_buffers_32[c];
            bool silent = true;
            for (int32_t n = 0; samples && n < frames && silent; ++n) {
                silent = samples[n] == 0.0f;
            }
            if (silent) {
                bus.channel_silence_bitset |= uint64_t{1} << c;
            }
        }
    }
    reportOutputChanges(data->output_params);
    processingNow = false;
    return V3_OK;
}

// Values that changed without the host's edits (controllers, programs) go back to the host
// as output parameter changes at the block's start.
void CVst3Plugin::reportOutputChanges(v3_param_changes** out) {
    // The atomic exchange clears the request as it is taken, so a request raised during this pass
    // is kept for the next one.
    if (!reportPending.exchange(false)) {
        return;
    }
    v3_param_changes* calls = out && *out ? v3_cpp_obj(out) : nullptr;
    // Runs `kNumParams` + 1 passes. The extra pass with `i == kNumParams` covers the program,
    // which is reported as program / 31, so program 16 becomes about 0.516.
    for (int32_t i = 0; i <= kNumParams; ++i) {
        double value = 0.0;
        v3_param_id id = static_cast<v3_param_id>(i);
        if (i == kNumParams) {
            const int32_t program = instrument->getProgram();
            if (program == reportedProgram) {
                continue;
            }
            reportedProgram = program;
            id = kVst3ProgramId;
            value = program / 31.0;
        } else {
            const float current = instrument->getParameter(i);
            if (current == reportedValues[i]) {
                continue;
            }
            reportedValues[i] = current;
            value = vst3ReportedValue(i, current);
        }
        // The reported value is recorded before this check, so a host without output parameters
        // does not receive old changes in a later block.
        if (!calls || !calls->add_param_data) {
            continue;
        }
        int32_t index = 0;
        v3_param_value_queue** queue = calls->add_param_data(out, &id, &index);
        if (queue && *queue && v3_cpp_obj(queue)->add_point) {
            // Each changed value is added as a single point at offset 0.
            v3_cpp_obj(queue)->add_point(queue, 0, value, &index);
        }
    }
    // Set whenever a report was pending, even if no value had changed.
    restartPending = true;
}
