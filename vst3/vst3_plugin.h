#pragma once
#include <atomic>
#include <cstdint>
#include <thread>

#include "host/aeffect.h"
#include "instrument/parameters.h"
#include "instrument/program_record.h"
#include "vst3/vst3_interfaces.h"

class CInstrument;
class CVst3View;

// One interface of an object: the record hosts call through (its first word is the table of
// calls) and the object behind it.
template <typename TTable, typename TOwner> struct SVst3Face {
    const TTable* table;
    TOwner* owner;
};

// One VST3 instance, both processor and edit controller (a single component): the editor
// works on the instrument itself, as the LV2 editor does through instance access, so there is
// nothing to pass between two halves. It turns the host's calls into the instrument's own
// operations, as the VST 2 boundary does with its record.
class CVst3Plugin {
public:
    static constexpr int kEventBatch = 256;
    // Parameter changes and events one block can schedule; more are dropped.
    static constexpr int kScheduleSize = 2048;

    CVst3Plugin();
    ~CVst3Plugin();
    CVst3Plugin(const CVst3Plugin&) = delete;
    CVst3Plugin& operator=(const CVst3Plugin&) = delete;

    // The interface of iid, counted; null when the object has none.
    void* queryInterface(const v3_tuid iid);
    uint32_t addReference();
    uint32_t release();

    // Life cycle and buses (vst3_component.cpp).
    v3_result initialize(v3_funknown** context);
    v3_result terminate();
    int32_t busCount(int32_t mediaType, int32_t direction) const;
    v3_result busInfo(int32_t mediaType, int32_t direction, int32_t index, v3_bus_info* info) const;
    v3_result activateBus(int32_t mediaType, int32_t direction, int32_t index, bool state);
    v3_result setActive(bool state);
    v3_result setArrangements(const v3_speaker_arrangement* inputs, int32_t inputCount,
                              const v3_speaker_arrangement* outputs, int32_t outputCount);
    v3_result arrangement(int32_t direction, int32_t index, v3_speaker_arrangement* out) const;
    v3_result setupProcessing(const v3_process_setup* setup);
    v3_result setProcessing(bool state);

    // Processing (vst3_process.cpp).
    v3_result process(v3_process_data* data);

    // State (vst3_state.cpp).
    v3_result saveState(v3_bstream** stream);
    v3_result loadState(v3_bstream** stream);

    // Parameters, MIDI mapping, units and programs (vst3_params.cpp).
    int32_t parameterCount() const;
    v3_result parameterInfo(int32_t index, v3_param_info* info);
    v3_result valueText(v3_param_id id, double value, v3_str_128 text);
    v3_result textValue(v3_param_id id, const int16_t* text, double* value);
    double plainOf(v3_param_id id, double value) const;
    double normalisedOf(v3_param_id id, double plain) const;
    double parameterValue(v3_param_id id);
    v3_result setParameterValue(v3_param_id id, double value);
    v3_result setComponentHandler(v3_component_handler** handler);
    v3_result controllerAssignment(int32_t bus, int16_t channel, int16_t controller,
                                   v3_param_id* id) const;
    v3_result programListInfo(int32_t index, v3_program_list_info* info) const;
    v3_result programName(int32_t listId, int32_t index, v3_str_128 name);

    // Editor (vst3_view.cpp).
    v3_plugin_view** createView(const char* name);
    void viewClosed(CVst3View* view);
    // Tells the host that values changed without its edits (on the thread that initialized);
    // pending only: what the audio thread changed since the last call.
    void reportChangesToHost(bool pendingOnly);
    // What the instrument asks of its host (audioMaster requests).
    intptr_t answerInstrument(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);
    bool onMainThread() const { return std::this_thread::get_id() == mainThread; }

    CInstrument* instrument = nullptr;
    v3_component_handler** handler = nullptr;
    v3_funknown** hostContext = nullptr;
    CVst3View* view = nullptr;

private:
    // One scheduled change of a block: a parameter, a program or a MIDI message, at its offset.
    struct SScheduled {
        int32_t offset;
        int32_t order; // arrival, to keep the host's order among equal offsets
        int32_t kind;  // EScheduledKind
        int32_t index;
        double value;
        uint8_t bytes[3];
    };
    enum EScheduledKind : int32_t { kParameter, kProgram, kMidi };

    void schedule(const SScheduled& item);
    void scheduleParameterChanges(v3_param_changes** changes, int32_t frames);
    void scheduleEvents(v3_event_list** events, int32_t frames);
    void queueMidi(const uint8_t bytes[3], int32_t deltaFrames);
    void deliverQueuedEvents();
    void renderStretch(const v3_process_data* data, int32_t from, int32_t to);
    void reportOutputChanges(v3_param_changes** out);
    void freeScratch();

    std::atomic<uint32_t> references{1};
    SVst3Face<v3_component_cpp, CVst3Plugin> componentFace;
    SVst3Face<v3_audio_processor_cpp, CVst3Plugin> processorFace;
    SVst3Face<v3_edit_controller_cpp, CVst3Plugin> controllerFace;
    SVst3Face<v3_midi_mapping_cpp, CVst3Plugin> mappingFace;
    SVst3Face<v3_unit_information_cpp, CVst3Plugin> unitFace;
    SVst3Face<v3_process_context_requirements_cpp, CVst3Plugin> contextFace;

    std::thread::id mainThread;
    bool busActive[2] = {true, true}; // audio input, audio output
    bool eventBusActive = true;
    bool active = false;
    bool processing = false;
    double sampleRate = 44100.0;
    int32_t maxFrames = 0;
    int32_t preparedFrames = 0;
    float* scratch[3] = {}; // silent input, and the outputs a host left out
    VstMidiEvent eventRecords[kEventBatch];
    struct SEventBlock {
        int32_t numEvents;
        intptr_t reserved;
        VstEvent* events[kEventBatch];
    } eventBlock = {};
    int32_t queuedEvents = 0;
    SScheduled scheduled[kScheduleSize];
    int32_t scheduledCount = 0;
    // The last value each proxy parameter was given.
    double proxyValues[16 * 13] = {};
    float reportedValues[kNumParams] = {};
    int32_t reportedProgram = 0;
    std::atomic<bool> reportPending{false};
    // Set by the audio thread when values changed; the editor's timer tells the host.
    std::atomic<bool> restartPending{false};
    std::atomic<bool> processingNow{false};
};
