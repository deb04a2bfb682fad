#pragma once
#include <atomic>
#include <cstdint>

#include <clap/entry.h>
#include <clap/ext/gui.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/ext/thread-check.h>
#include <clap/ext/timer-support.h>

#include "clap/clap_edit_queue.h"
#include "host/aeffect.h"
#include "instrument/parameters.h"

class CInstrument;

// The descriptor every instance shares (clap_entry.cpp).
const clap_plugin_descriptor_t* talvirClapDescriptor();

// A parameter's value as the host sees it: a stepped switch's setting (0 or 1), any other value
// as the instrument holds it, at most 1 (clap_params.cpp).
double clapParameterValue(int32_t index, float value);

// One CLAP instance: owns an instrument and turns the plug-in record's calls and its
// extensions into the instrument's own operations, as the VST 2 boundary does with its record.
class CClapPlugin {
public:
    // Most event records handed to the instrument in one call.
    static constexpr int kEventBatch = 256;

    explicit CClapPlugin(const clap_host_t* host);
    ~CClapPlugin();
    CClapPlugin(const CClapPlugin&) = delete;
    CClapPlugin& operator=(const CClapPlugin&) = delete;

    const clap_plugin_t* record() const { return &clapRecord; }
    // The instance behind a record; null for a record that is not ours.
    static CClapPlugin* of(const clap_plugin_t* plugin);

    bool init();
    bool activate(double sampleRate, uint32_t maxFrames);
    void deactivate();
    bool startProcessing();
    void stopProcessing();
    void reset();
    clap_process_status process(const clap_process_t* process);
    const void* extension(const char* id);

    // Parameters (clap_params.cpp).
    bool parameterInfo(uint32_t index, clap_param_info_t* info);
    bool parameterValue(clap_id id, double* value);
    bool valueToText(clap_id id, double value, char* display, uint32_t size);
    bool textToValue(clap_id id, const char* display, double* value);
    void flush(const clap_input_events_t* in, const clap_output_events_t* out);

    // State (clap_state.cpp).
    bool saveState(const clap_ostream_t* stream);
    bool loadState(const clap_istream_t* stream);

    // Editor (clap_gui.cpp).
    bool guiCreate(const char* api, bool floating);
    void guiDestroy();
    bool guiSetScale(double scale);
    bool guiSetParent(const clap_window_t* window);
    bool guiShow();
    bool guiHide();
    void onTimer(clap_id timer);

    // What the instrument asks of its host (audioMaster requests).
    intptr_t answerInstrument(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);
    // The editor's own size, or the one being asked of the host while a request runs.
    bool guiSize(uint32_t* width, uint32_t* height) const;

    CInstrument* instrument = nullptr;
    const clap_host_t* host;
    const clap_host_params_t* hostParams = nullptr;
    const clap_host_state_t* hostState = nullptr;
    const clap_host_timer_support_t* hostTimers = nullptr;
    const clap_host_thread_check_t* hostThreads = nullptr;
    const clap_host_gui_t* hostGui = nullptr;

private:
    // Sets a parameter from a host event: only ids of parameters and finite values, held to 0..1.
    void applyParameterEvent(const clap_event_header_t* header);
    // Turns a note or MIDI event into a MIDI record deltaFrames into the next stretch.
    void queueNoteEvent(const clap_event_header_t* header, int32_t deltaFrames);
    void deliverQueuedEvents();
    // Stops at once the voices a choke event names (every voice for key -1).
    void chokeNotes(const clap_event_header_t* header);
    // Renders frames [from, to) of the block.
    void renderStretch(const clap_process_t* process, uint32_t from, uint32_t to);
    // Tells the host what the editor and the MIDI controllers changed.
    void reportChanges(const clap_output_events_t* out);
    void pushEvent(const clap_output_events_t* out, const clap_event_header_t* header);
    // Puts an editor request (begin edit, automate, end edit) on the queue to the host.
    void queueEdit(int32_t opcode, int32_t index, float value);
    bool onMainThread() const;
    // The editor's new size after a zoom, asked of the host; true when it agrees.
    bool canRequestResize() const;
    bool requestResize(intptr_t width, intptr_t height);

    clap_plugin_t clapRecord;
    bool active = false;
    bool processing = false;
    uint32_t maxFrames = 0;
    float* scratch[3] = {}; // silent input, and the outputs a host left out
    VstMidiEvent eventRecords[kEventBatch];
    // A host event block (count, reserved word, pointers) with room for a whole batch.
    struct SEventBlock {
        int32_t numEvents;
        intptr_t reserved;
        VstEvent* events[kEventBatch];
    } eventBlock = {};
    int32_t queuedEvents = 0;
    float reportedValues[kNumParams] = {};
    std::atomic<bool> reportPending{true};
    std::atomic<bool> processingNow{false};
    CEditQueue edits;
    // The gestures the editor's thread has begun and not yet ended (that thread's own).
    bool gestureOpen[kNumParams] = {};

    bool guiCreated = false;
    bool guiOpen = false;
    double guiScale = 1.0;
    // The size asked of the host while its request_resize runs (0 x 0 otherwise).
    uint32_t requestedWidth = 0;
    uint32_t requestedHeight = 0;
    clap_id guiTimer = CLAP_INVALID_ID;
};
