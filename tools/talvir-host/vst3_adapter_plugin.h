#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/aeffect.h"
#include "tools/talvir-host/session_programs.h"
#include "tools/talvir-host/vst3_interfaces.h"

// One VST3 plug-in behind a host record (see vst3_adapter.h). Everything runs on the thread
// that drives the record: the plug-in's main thread and, inside process, its audio thread.
class CVst3Adapter {
public:
    explicit CVst3Adapter(audioMasterCallback callback);
    ~CVst3Adapter();
    CVst3Adapter(const CVst3Adapter&) = delete;
    CVst3Adapter& operator=(const CVst3Adapter&) = delete;

    bool open(const std::string& path, std::string& error);
    AEffect* record() { return &effect; }

    intptr_t dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);
    void setParameter(int32_t index, float value);
    float getParameter(int32_t index);
    // Renders frames through the plug-in; adds to the outputs instead when accumulate is set.
    void process(float** inputs, float** outputs, int32_t frames, bool accumulate);

    // What the plug-in asks of the host (vst3_adapter_host.cpp).
    void beginEdit(v3_param_id id);
    void performEdit(v3_param_id id, double value);
    void endEdit(v3_param_id id);
    void restartComponent(int32_t flags);
    bool resizeView(v3_view_rect* rect);
    CVst3RunLoop& runLoop() { return loop; }
    void* runLoopObject() { return &hostObjects.runLoop; }

private:
    bool createInstance(void* factory, std::string& error);
    bool connectController();
    void readLayout();
    void readMidiMapping();
    int32_t indexOf(v3_param_id id) const;
    bool activate();
    void deactivate();
    // Delivers parameter changes with a process call of no samples, switching the plug-in on
    // for it when it is off.
    void flushChanges();
    void queueMidi(const VstEvents* events);
    void queueChange(v3_param_id id, int32_t offset, double value);
    void processBlock(float** in, float** out, int32_t frames);
    std::string parameterText(int32_t index, bool name);
    bool saveState(std::vector<uint8_t>& bytes);
    bool loadState(const std::vector<uint8_t>& bytes);
    intptr_t programRequest(int32_t opcode, int32_t index, intptr_t value, void* ptr);
    intptr_t editorRequest(int32_t opcode, void* ptr, float opt);
    bool createView();
    // Hands the host's scale to the view, through its content scale interface.
    void applyScale();
    void releaseView();

    AEffect effect;
    audioMasterCallback callback;
    void* library = nullptr;
    bool moduleEntered = false;
    void* factory = nullptr;
    void* component = nullptr;       // IComponent
    void* processor = nullptr;       // IAudioProcessor
    void* controller = nullptr;      // IEditController
    void* midiMapping = nullptr;     // IMidiMapping, or null
    void* units = nullptr;           // IUnitInfo, or null
    bool separateController = false; // a controller class of its own, initialised by us
    void* componentPoint = nullptr;  // IConnectionPoint of each side when separate
    void* controllerPoint = nullptr;
    void* view = nullptr; // IPlugView while the editor exists
    std::string className;
    std::string vendor;
    std::string version;

    CVst3HostObjects hostObjects;
    CVst3RunLoop loop;
    CVst3EventList events;
    CVst3ParameterChanges changes;
    CVst3ParameterChanges outputChanges;

    std::vector<v3_param_id> parameterIds; // the visible parameters in the plug-in's order
    std::vector<int32_t> parameterSteps;
    v3_param_id programParameter = 0;
    bool hasProgramParameter = false;
    int32_t programSteps = 0;
    int32_t programListId = -1;
    // The parameter each controller (0-127), channel pressure (128) and pitch bend (129) of
    // each channel sets; kNoParameter where the plug-in maps none.
    static constexpr int kMappedControllers = 130;
    static constexpr v3_param_id kNoParameter = 0xFFFFFFFFu;
    std::vector<v3_param_id> midiParameters;

    bool active = false;
    bool processing = false;
    double sampleRate = 44100.0;
    int32_t blockSize = 1024;
    int64_t framesDone = 0;
    // Notes and parameter changes for the next process call, at their frames within it.
    struct SChange {
        v3_param_id id;
        int32_t offset;
        double value;
    };
    std::vector<v3_event> pendingNotes;
    std::vector<SChange> pendingChanges;
    std::vector<float> accumulateBuffer;
    std::vector<uint8_t> chunk; // what effGetChunk handed out last
    ERect editorRect = {0, 0, 0, 0};
    float editorScale = 0.0f; // 0: none asked for
    bool viewOpen = false;
};
