#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include <clap/entry.h>
#include <clap/ext/gui.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/ext/timer-support.h>
#include <clap/plugin-factory.h>

#include "host/aeffect.h"
#include "tools/talvir-host/session_programs.h"

// One CLAP plug-in behind a host record (see clap_adapter.h). Everything runs on the thread
// that drives the record, which is the plug-in's main thread and, inside process, its audio
// thread.
class CClapAdapter {
public:
    CClapAdapter(audioMasterCallback callback);
    ~CClapAdapter();
    CClapAdapter(const CClapAdapter&) = delete;
    CClapAdapter& operator=(const CClapAdapter&) = delete;

    bool open(const std::string& path, std::string& error);
    AEffect* record() { return &effect; }

    intptr_t dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);
    void setParameter(int32_t index, float value);
    float getParameter(int32_t index);
    // Renders frames through the plug-in; adds to the outputs instead when accumulate is set.
    void process(float** inputs, float** outputs, int32_t frames, bool accumulate);

    // The plug-in's requests (host extensions).
    void requestFlush() { flushRequested = true; }
    void requestCallback() { callbackRequested = true; }
    bool registerTimer(uint32_t periodMs, clap_id* id);
    bool unregisterTimer(clap_id id);
    bool onMainThread() const;
    bool inProcess() const { return processingNow; }
    // The editor asks for another size: true when the host sized its window.
    bool requestResize(uint32_t width, uint32_t height);
    // An event the plug-in sends: parameter gestures and values become host requests.
    bool receive(const clap_event_header_t* header);

    // Events for the next process call (clap_adapter_events.cpp).
    struct SEventSlot {
        union {
            clap_event_header_t header;
            clap_event_note_t note;
            clap_event_midi_t midi;
            clap_event_param_value_t param;
        };
    };
    std::vector<SEventSlot> pendingEvents;

private:
    bool activate();
    void deactivate();
    void queueMidi(const VstEvents* events);
    void flushParameter(int32_t index, double value);
    void runIdle();
    // The plug-in's state; false when it has none or refuses.
    bool saveState(std::vector<uint8_t>& bytes);
    bool loadState(const std::vector<uint8_t>& bytes);
    // The program and chunk requests, on the plug-in's state (session_programs.h).
    intptr_t programRequest(int32_t opcode, int32_t index, intptr_t value, void* ptr);
    intptr_t editorRequest(int32_t opcode, void* ptr);
    // Creates the plug-in's editor once, with the host's scale when one was sent.
    void createGui();
    std::string parameterText(int32_t index, bool name);
    void closeGui();

    AEffect effect;
    audioMasterCallback callback;
    clap_host_t host;
    void* library = nullptr;
    const clap_plugin_entry_t* entry = nullptr;
    const clap_plugin_t* plugin = nullptr;
    const clap_plugin_params_t* params = nullptr;
    const clap_plugin_state_t* state = nullptr;
    const clap_plugin_gui_t* gui = nullptr;
    const clap_plugin_timer_support_t* timerSupport = nullptr;
    std::thread::id mainThread;
    bool active = false;
    bool processing = false;
    bool processingNow = false;
    bool guiCreated = false;
    bool guiOpen = false;
    double sampleRate = 44100.0;
    uint32_t blockSize = 1024;
    int64_t steadyTime = 0;
    std::atomic<bool> flushRequested{false};
    std::atomic<bool> callbackRequested{false};
    std::vector<clap_id> timers;
    clap_id nextTimer = 1;
    std::vector<float> accumulateBuffer;
    std::vector<uint8_t> chunk; // what effGetChunk handed out last
    ERect editorRect = {0, 0, 0, 0};
    double editorScale = 0.0; // 0: the host sent no scale
};
