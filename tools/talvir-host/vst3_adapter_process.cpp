/*
 * Turns host-record traffic into VST3 processing. MIDI events become note events, or parameter
 * changes through the plug-in's MIDI mapping; setParameter and program changes also queue changes.
 * process cuts the host's frames into blockSize pieces, hands each piece the notes and changes
 * within it, and advances framesDone. When the plug-in is off, flushChanges switches it on for a
 * zero-frame call that delivers queued changes, then switches it back off. Program requests use
 * the saved component state unless a program parameter or a unit program list answers them.
 */
#include <algorithm>
#include <cmath>
#include <cstring>

#include "instrument/program_record.h"
#include "tools/talvir-host/vst3_adapter_plugin.h"

// Events, processing, parameters and the state (with the programs inside it) of the VST3
// plug-in behind our host record.
namespace {

constexpr int kStatusNoteOff = 0x80;
constexpr int kStatusNoteOn = 0x90;
constexpr int kStatusPolyPressure = 0xA0;
constexpr int kStatusController = 0xB0;
constexpr int kStatusChannelPressure = 0xD0;
constexpr int kStatusPitchBend = 0xE0;
constexpr int kChannelPressure = 128; // the MIDI mapping's numbers beyond the controllers
constexpr int kPitchBend = 129;
// Buses passed to the plug-in never carry more than eight channels in either direction.
constexpr int32_t kMaxChannels = 8;

} // namespace

void CVst3Adapter::queueMidi(const VstEvents* list) {
    if (!list) {
        return;
    }
    // Indexing from the first slot reaches all numEvents entries, however many the declared array
    // holds.
    VstEvent* const* entries = &list->events[0];
    for (int32_t i = 0; i < list->numEvents; ++i) {
        const VstEvent* entry = entries[i];
        if (!entry || entry->type != kVstMidiType) {
            continue;
        }
        VstMidiEvent midi;
        // Copying into a local VstMidiEvent reads the fields from a properly typed, aligned
        // object.
        std::memcpy(&midi, entry, sizeof midi);
        // A negative delta is clamped to frame 0 of the call.
        const int32_t offset = std::max(midi.deltaFrames, 0);
        // Example: bytes 0x93 0x3C 0x64 give a note-on on channel 3, note 60, velocity 100/127 ≈
        // 0.787.
        const int status = static_cast<uint8_t>(midi.midiData[0]) & 0xF0;
        const int channel = static_cast<uint8_t>(midi.midiData[0]) & 0x0F;
        const int data1 = static_cast<uint8_t>(midi.midiData[1]) & 0x7F;
        const int data2 = static_cast<uint8_t>(midi.midiData[2]) & 0x7F;
        v3_event event;
        std::memset(&event, 0, sizeof event);
        event.bus_index = 0;
        event.sample_offset = offset;
        int mapped = -1;
        double value = 0.0;
        switch (status) {
        case kStatusNoteOn:
        case kStatusNoteOff:
            // Velocity as a fraction of 127; a note-on of velocity 0 ends the note.
            if (status == kStatusNoteOn && data2 > 0) {
                event.type = V3_EVENT_NOTE_ON;
                // The fields are channel, pitch, tuning 0, velocity, length 0 and note id -1,
                // which means no id.
                event.note_on = {static_cast<int16_t>(channel),
                                 static_cast<int16_t>(data1),
                                 0.0f,
                                 static_cast<float>(data2 / 127.0),
                                 0,
                                 -1};
            } else {
                event.type = V3_EVENT_NOTE_OFF;
                event.note_off = {static_cast<int16_t>(channel), static_cast<int16_t>(data1),
                                  static_cast<float>(data2 / 127.0), -1, 0.0f};
            }
            pendingNotes.push_back(event);
            break;
        case kStatusPolyPressure:
            event.type = V3_EVENT_POLY_PRESSURE;
            event.poly_pressure = {static_cast<int16_t>(channel), static_cast<int16_t>(data1),
                                   static_cast<float>(data2 / 127.0), -1};
            pendingNotes.push_back(event);
            break;
        case kStatusController:
            mapped = data1;
            // Controller value 64 maps to 64/127 ≈ 0.504.
            value = data2 / 127.0;
            break;
        case kStatusChannelPressure:
            mapped = kChannelPressure;
            value = data1 / 127.0;
            break;
        case kStatusPitchBend:
            mapped = kPitchBend;
            // The 14-bit bend has data1 as its low 7 bits. The centre 0x2000 gives 8192/16383 ≈
            // 0.50003, and the full range spans 0 to 1.
            value = (data1 | (data2 << 7)) / 16383.0;
            break;
        default:
            break;
        }
        // Controllers, pressure and bend reach the parameter the plug-in maps them to.
        if (mapped >= 0) {
            const v3_param_id id =
                midiParameters[static_cast<size_t>(channel * kMappedControllers + mapped)];
            if (id != kNoParameter) {
                queueChange(id, offset, value);
            }
        }
    }
}

// While active, every change is appended with its offset, so repeated values of one parameter
// arrive in order. While off, a repeat overwrites the queued value but keeps its first offset.
void CVst3Adapter::queueChange(v3_param_id id, int32_t offset, double value) {
    if (!active) {
        // Off, only the last value of each parameter waits for the next call.
        for (SChange& change : pendingChanges) {
            if (change.id == id) {
                change.value = value;
                return;
            }
        }
    }
    pendingChanges.push_back(SChange{id, offset, value});
}

void CVst3Adapter::setParameter(int32_t index, float value) {
    if (index < 0 || index >= effect.numParams) {
        return;
    }
    // This assumes parameterIds holds numParams entries.
    const v3_param_id id = parameterIds[static_cast<size_t>(index)];
    // The controller gets the value at once so getParameter reflects it, and the queued change
    // carries it to the processor.
    tableOf<v3_edit_controller_cpp>(controller)
        ->ctrl.set_parameter_normalised(controller, id, value);
    queueChange(id, 0, value);
    // While off, no process call delivers the change, so flushChanges sends it now.
    if (!active) {
        flushChanges();
    }
}

float CVst3Adapter::getParameter(int32_t index) {
    if (index < 0 || index >= effect.numParams) {
        return 0.0f;
    }
    return static_cast<float>(
        tableOf<v3_edit_controller_cpp>(controller)
            ->ctrl.get_parameter_normalised(controller, parameterIds[static_cast<size_t>(index)]));
}

void CVst3Adapter::flushChanges() {
    // The earlier state is remembered so the plug-in ends as it began. If activation fails, the
    // changes stay queued.
    const bool wasActive = active;
    if (!activate()) {
        return;
    }
    changes.clear();
    for (const SChange& change : pendingChanges) {
        // Offsets become 0 because the call has no frames.
        changes.add(change.id, 0, change.value);
    }
    pendingChanges.clear();
    v3_process_data data{};
    data.process_mode = V3_REALTIME;
    data.symbolic_sample_size = V3_SAMPLE_32;
    data.nframes = 0;
    data.input_params = static_cast<v3_param_changes**>(changes.object());
    data.output_params = static_cast<v3_param_changes**>(outputChanges.object());
    // The call carries no buses or events, only the parameter changes. Whatever the plug-in
    // reports back is cleared unread.
    tableOf<v3_audio_processor_cpp>(processor)->proc.process(processor, &data);
    changes.clear();
    outputChanges.clear();
    if (!wasActive) {
        deactivate();
    }
}

void CVst3Adapter::process(float** inputs, float** outputs, int32_t frames, bool accumulate) {
    // If activation fails, the call leaves outputs untouched and keeps notes and changes queued.
    if (frames <= 0 || !outputs || (!active && !activate())) {
        return;
    }
    // A stable sort keeps events at one frame in the order sent, for example a note-off before a
    // note-on.
    std::stable_sort(
        pendingNotes.begin(), pendingNotes.end(),
        [](const v3_event& a, const v3_event& b) { return a.sample_offset < b.sample_offset; });
    const int32_t inCount = std::min(effect.numInputs, kMaxChannels);
    const int32_t outCount = std::min(effect.numOutputs, kMaxChannels);
    size_t nextNote = 0;
    // Example: 2500 frames with blockSize 1024 gives blocks at 0, 1024 and 2048. The last block
    // has n = 452.
    for (int32_t start = 0; start < frames; start += blockSize) {
        const int32_t n = std::min(blockSize, frames - start);
        const bool last = start + n >= frames;
        events.list.clear();
        for (; nextNote < pendingNotes.size() &&
               (last || pendingNotes[nextNote].sample_offset < start + n);
             ++nextNote) {
            v3_event event = pendingNotes[nextNote];
            // The last block takes every remaining note, even past the call's end. Offsets are
            // then clamped into the block, so a note at 3000 lands on frame 451 of that last
            // block.
            event.sample_offset = std::min(std::max(event.sample_offset - start, 0), n - 1);
            events.list.push_back(event);
        }
        changes.clear();
        for (const SChange& change : pendingChanges) {
            // Changes are unsorted, so each block scans the whole list. Offsets beyond the call
            // land on the last block's final frame.
            if (change.offset >= start && (last || change.offset < start + n)) {
                changes.add(change.id, std::min(change.offset - start, n - 1), change.value);
            }
        }
        float* in[kMaxChannels] = {};
        float* out[kMaxChannels] = {};
        for (int32_t c = 0; c < inCount; ++c) {
            // Missing input arrays become null channel pointers.
            in[c] = inputs && inputs[c] ? inputs[c] + start : nullptr;
        }
        for (int32_t c = 0; c < outCount; ++c) {
            // With accumulate set, each channel renders into its own blockSize slice of
            // accumulateBuffer, which is then added onto the host's outputs.
            out[c] = accumulate ? accumulateBuffer.data() + static_cast<size_t>(c * blockSize)
                                : outputs[c] + start;
        }
        processBlock(in, out, n);
        if (accumulate) {
            for (int32_t c = 0; c < outCount; ++c) {
                for (int32_t i = 0; i < n; ++i) {
                    outputs[c][start + i] += out[c][i];
                }
            }
        }
    }
    // One process call consumes everything queued before it.
    pendingNotes.clear();
    pendingChanges.clear();
    events.list.clear();
    changes.clear();
}

void CVst3Adapter::processBlock(float** in, float** out, int32_t frames) {
    const int32_t inCount = std::min(effect.numInputs, kMaxChannels);
    const int32_t outCount = std::min(effect.numOutputs, kMaxChannels);
    v3_audio_bus_buffers inBus{};
    inBus.num_channels = inCount;
    inBus.channel_buffers_32 = in;
    v3_audio_bus_buffers outBus{};
    outBus.num_channels = outCount;
    outBus.channel_buffers_32 = out;
    v3_process_context context{};
    // Only continuous time is flagged valid; tempo and signature are filled but not flagged.
    context.state = V3_PROCESS_CTX_CONT_TIME_VALID;
    context.sample_rate = sampleRate;
    context.project_time_in_samples = framesDone;
    context.continuous_time_in_samples = framesDone;
    context.bpm = 120.0;
    context.time_sig_numerator = 4;
    context.time_sig_denom = 4;
    v3_process_data data{};
    data.process_mode = V3_REALTIME;
    data.symbolic_sample_size = V3_SAMPLE_32;
    data.nframes = frames;
    data.num_input_buses = inCount > 0 ? 1 : 0;
    // There is always one output bus, even with no channels. An input bus is passed only when
    // there are input channels.
    data.num_output_buses = 1;
    data.inputs = inCount > 0 ? &inBus : nullptr;
    data.outputs = &outBus;
    data.input_params = static_cast<v3_param_changes**>(changes.object());
    data.output_params = static_cast<v3_param_changes**>(outputChanges.object());
    data.input_events = static_cast<v3_event_list**>(events.object());
    data.ctx = &context;
    tableOf<v3_audio_processor_cpp>(processor)->proc.process(processor, &data);
    // Output parameter changes are discarded after every block.
    outputChanges.clear();
    framesDone += frames;
}

bool CVst3Adapter::saveState(std::vector<uint8_t>& bytes) {
    CVst3MemoryStream stream;
    if (tableOf<v3_component_cpp>(component)->comp.get_state(
            component, static_cast<v3_bstream**>(stream.object())) != V3_OK) {
        // Emptying bytes on failure means a caller never holds partial state.
        bytes.clear();
        return false;
    }
    bytes = std::move(stream.bytes);
    return true;
}

// Into the component, then its controller, as hosts restore a session.
bool CVst3Adapter::loadState(const std::vector<uint8_t>& bytes) {
    CVst3MemoryStream stream(bytes);
    if (tableOf<v3_component_cpp>(component)->comp.set_state(
            component, static_cast<v3_bstream**>(stream.object())) != V3_OK) {
        return false;
    }
    // A second stream over the same bytes gives the controller the state from its start. The
    // controller's result is ignored.
    CVst3MemoryStream again(bytes);
    tableOf<v3_edit_controller_cpp>(controller)
        ->ctrl.set_component_state(controller, static_cast<v3_bstream**>(again.object()));
    return true;
}

intptr_t CVst3Adapter::programRequest(int32_t opcode, int32_t index, intptr_t value, void* ptr) {
    std::vector<uint8_t> bytes;
    // Every program request saves the state first; if the save fails, every request answers 0.
    if (!saveState(bytes)) {
        return 0;
    }
    if (opcode == effSetProgram && hasProgramParameter && programSteps > 0) {
        if (value < 0 || value >= effect.numPrograms) {
            return 0;
        }
        // Through the program-change parameter, as a host's program list does.
        const double normalised = static_cast<double>(value) / programSteps;
        tableOf<v3_edit_controller_cpp>(controller)
            ->ctrl.set_parameter_normalised(controller, programParameter, normalised);
        queueChange(programParameter, 0, normalised);
        if (!active) {
            flushChanges();
        }
        return 0;
    }
    if ((opcode == effGetProgramName || opcode == effGetProgramNameIndexed) && ptr && units) {
        // The plug-in's own program list first.
        const int32_t program = opcode == effGetProgramName ? sessionCurrentProgram(bytes) : index;
        v3_str_128 name{};
        if (program >= 0 && program < effect.numPrograms &&
            tableOf<v3_unit_information_cpp>(units)->unit.get_program_name(
                units, programListId, program, name) == V3_OK) {
            copyBounded(static_cast<char*>(ptr), textOf(name, 128), kVstProgramNameSize);
            return 1;
        }
    }
    const SessionStateLoad load = [this](const std::vector<uint8_t>& state) {
        return loadState(state);
    };
    // All remaining requests and fallbacks are answered from the saved state; loadState is the
    // loader, and chunk is the chunk buffer.
    return answerSessionProgramRequest(bytes, load, chunk, opcode, index, value, ptr);
}
