#include <cmath>
#include <cstring>

#include "clap/clap_plugin.h"
#include "instrument/instrument.h"

// Processing: the block's events in time order, the block split where parameters change and
// where notes are choked.
namespace {

constexpr int kStatusNoteOff = 0x80;
constexpr int kStatusNoteOn = 0x90;
constexpr int kStatusControl = 0xB0;
constexpr int kControllerAllNotesOff = 123;

template <typename T> const T* eventAs(const clap_event_header_t* header) {
    return header->size >= sizeof(T) ? reinterpret_cast<const T*>(header) : nullptr;
}

// CLAP velocity 0..1 as a MIDI velocity: round(v x 127), at least 1 for a note-on.
int noteOnVelocity(double velocity) {
    if (!(velocity > 0.0)) {
        return 1;
    }
    const double scaled = std::round(velocity * 127.0);
    return scaled < 1.0 ? 1 : (scaled > 127.0 ? 127 : static_cast<int>(scaled));
}

void clearChannels(const clap_process_t* process, uint32_t from, uint32_t to) {
    for (uint32_t p = 0; p < process->audio_outputs_count; ++p) {
        const clap_audio_buffer_t& port = process->audio_outputs[p];
        for (uint32_t c = 0; port.data32 && c < port.channel_count; ++c) {
            if (port.data32[c]) {
                std::memset(port.data32[c] + from, 0, (to - from) * sizeof(float));
            }
        }
    }
}

} // namespace

void CClapPlugin::applyParameterEvent(const clap_event_header_t* header) {
    const clap_event_param_value_t* event = eventAs<clap_event_param_value_t>(header);
    if (!event || event->param_id >= static_cast<clap_id>(kNumParams) ||
        !std::isfinite(event->value)) {
        return;
    }
    const double value = event->value < 0.0 ? 0.0 : (event->value > 1.0 ? 1.0 : event->value);
    const int32_t index = static_cast<int32_t>(event->param_id);
    instrument->setParameter(index, static_cast<float>(value));
    reportedValues[index] = instrument->getParameter(index);
}

void CClapPlugin::chokeNotes(const clap_event_header_t* header) {
    // Key -1 matches every note; the instrument plays every channel alike.
    const clap_event_note_t* note = eventAs<clap_event_note_t>(header);
    if (note && note->key >= -1 && note->key <= 127) {
        instrument->chokeNote(note->key);
    }
}

void CClapPlugin::queueNoteEvent(const clap_event_header_t* header, int32_t deltaFrames) {
    uint8_t bytes[3] = {};
    if (header->type == CLAP_EVENT_MIDI) {
        const clap_event_midi_t* midi = eventAs<clap_event_midi_t>(header);
        if (!midi) {
            return;
        }
        std::memcpy(bytes, midi->data, sizeof bytes);
    } else {
        const clap_event_note_t* note = eventAs<clap_event_note_t>(header);
        const bool on = header->type == CLAP_EVENT_NOTE_ON;
        if (!note || note->key < -1 || note->key > 127 || (on && note->key < 0)) {
            return;
        }
        const int channel = note->channel >= 0 && note->channel < 16 ? note->channel : 0;
        if (note->key < 0) {
            // Key -1 matches every note: a note-off of each, as All Notes Off is.
            bytes[0] = static_cast<uint8_t>(kStatusControl | channel);
            bytes[1] = kControllerAllNotesOff;
        } else {
            bytes[0] = static_cast<uint8_t>((on ? kStatusNoteOn : kStatusNoteOff) | channel);
            bytes[1] = static_cast<uint8_t>(note->key);
            bytes[2] = static_cast<uint8_t>(on ? noteOnVelocity(note->velocity) : 64);
        }
    }
    if (queuedEvents == kEventBatch) {
        deliverQueuedEvents();
    }
    VstMidiEvent& record = eventRecords[queuedEvents++];
    std::memset(&record, 0, sizeof record);
    record.type = kVstMidiType;
    record.byteSize = sizeof(VstMidiEvent);
    record.deltaFrames = deltaFrames;
    std::memcpy(record.midiData, bytes, sizeof bytes);
}

void CClapPlugin::deliverQueuedEvents() {
    if (queuedEvents == 0) {
        return;
    }
    // The same layout as the host record's event block, with room for a whole batch.
    eventBlock.numEvents = queuedEvents;
    eventBlock.reserved = 0;
    instrument->processEvents(reinterpret_cast<VstEvents*>(&eventBlock));
    queuedEvents = 0;
}

void CClapPlugin::renderStretch(const clap_process_t* process, uint32_t from, uint32_t to) {
    deliverQueuedEvents();
    if (to <= from) {
        return;
    }
    float* inputs[2] = {scratch[0] + from, scratch[0] + from};
    if (process->audio_inputs_count > 0 && process->audio_inputs) {
        const clap_audio_buffer_t& port = process->audio_inputs[0];
        if (port.data32 && port.channel_count >= 1 && port.data32[0]) {
            inputs[0] = port.data32[0] + from;
            inputs[1] =
                port.channel_count >= 2 && port.data32[1] ? port.data32[1] + from : inputs[0];
        }
    }
    float* outputs[2] = {scratch[1] + from, scratch[2] + from};
    if (process->audio_outputs_count > 0 && process->audio_outputs) {
        const clap_audio_buffer_t& port = process->audio_outputs[0];
        for (uint32_t c = 0; port.data32 && c < 2 && c < port.channel_count; ++c) {
            if (port.data32[c]) {
                outputs[c] = port.data32[c] + from;
            }
        }
    }
    instrument->processReplacing(inputs, outputs, static_cast<int32_t>(to - from));
}

clap_process_status CClapPlugin::process(const clap_process_t* process) {
    if (!process) {
        return CLAP_PROCESS_ERROR;
    }
    const uint32_t frames = process->frames_count;
    const bool outputsListed = process->audio_outputs || process->audio_outputs_count == 0;
    if (!active || !instrument || frames > maxFrames || !outputsListed ||
        (process->audio_inputs_count > 0 && !process->audio_inputs)) {
        if (outputsListed && frames <= (1u << 24)) {
            clearChannels(process, 0, frames);
        }
        return CLAP_PROCESS_ERROR;
    }
    processingNow = true;
    const clap_input_events_t* in = process->in_events;
    const uint32_t count = in && in->size && in->get ? in->size(in) : 0;
    uint32_t position = 0;
    queuedEvents = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const clap_event_header_t* header = in->get(in, i);
        if (!header || header->size < sizeof(clap_event_header_t) ||
            header->space_id != CLAP_CORE_EVENT_SPACE_ID) {
            continue;
        }
        // Late events play at the current position, events past the block at its last frame.
        uint32_t time = frames == 0 ? 0 : (header->time < frames ? header->time : frames - 1);
        time = time < position ? position : time;
        switch (header->type) {
        case CLAP_EVENT_PARAM_VALUE:
            renderStretch(process, position, time);
            position = time;
            applyParameterEvent(header);
            break;
        case CLAP_EVENT_NOTE_CHOKE:
            renderStretch(process, position, time);
            position = time;
            chokeNotes(header);
            break;
        case CLAP_EVENT_NOTE_ON:
        case CLAP_EVENT_NOTE_OFF:
        case CLAP_EVENT_MIDI:
            queueNoteEvent(header, static_cast<int32_t>(time - position));
            break;
        default:
            break;
        }
    }
    renderStretch(process, position, frames);
    reportChanges(process->out_events);
    processingNow = false;
    return CLAP_PROCESS_CONTINUE;
}

void CClapPlugin::flush(const clap_input_events_t* in, const clap_output_events_t* out) {
    if (!instrument) {
        return;
    }
    const uint32_t count = in && in->size && in->get ? in->size(in) : 0;
    for (uint32_t i = 0; i < count; ++i) {
        const clap_event_header_t* header = in->get(in, i);
        if (header && header->size >= sizeof(clap_event_header_t) &&
            header->space_id == CLAP_CORE_EVENT_SPACE_ID &&
            header->type == CLAP_EVENT_PARAM_VALUE) {
            applyParameterEvent(header);
        }
    }
    reportChanges(out);
}

void CClapPlugin::pushEvent(const clap_output_events_t* out, const clap_event_header_t* header) {
    if (out && out->try_push) {
        out->try_push(out, header);
    }
}

void CClapPlugin::reportChanges(const clap_output_events_t* out) {
    SEditMessage message;
    while (edits.pop(message)) {
        if (message.kind == SEditMessage::kValue) {
            clap_event_param_value_t event{};
            event.header = {sizeof event, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
            event.param_id = static_cast<clap_id>(message.index);
            event.note_id = -1;
            event.port_index = -1;
            event.channel = -1;
            event.key = -1;
            event.value = clapParameterValue(message.index, message.value);
            reportedValues[message.index] = message.value;
            pushEvent(out, &event.header);
        } else {
            clap_event_param_gesture_t event{};
            const uint16_t type = message.kind == SEditMessage::kBegin
                                      ? CLAP_EVENT_PARAM_GESTURE_BEGIN
                                      : CLAP_EVENT_PARAM_GESTURE_END;
            event.header = {sizeof event, 0, CLAP_CORE_EVENT_SPACE_ID, type, 0};
            event.param_id = static_cast<clap_id>(message.index);
            pushEvent(out, &event.header);
        }
    }
    if (!reportPending.exchange(false)) {
        return;
    }
    for (int32_t i = 0; i < kNumParams; ++i) {
        const float value = instrument->getParameter(i);
        if (value == reportedValues[i]) {
            continue;
        }
        reportedValues[i] = value;
        clap_event_param_value_t event{};
        event.header = {sizeof event, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
        event.param_id = static_cast<clap_id>(i);
        event.note_id = -1;
        event.port_index = -1;
        event.channel = -1;
        event.key = -1;
        event.value = clapParameterValue(i, value);
        pushEvent(out, &event.header);
    }
}
