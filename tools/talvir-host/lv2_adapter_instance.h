#pragma once
#include <lilv/lilv.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "host/aeffect.h"
#include "lv2/atom/atom.h"
#include "lv2/lv2_text_queries.h"
#include "lv2/options/options.h"
#include "lv2/state/state.h"
#include "lv2/urid/urid.h"

class CLv2AdapterUi;

// One LV2 instance presented as a host record (see lv2_adapter.h).
class CLv2Adapter {
public:
    static constexpr int32_t kMaxBlock = 16384;
    static constexpr int32_t kNumPrograms = 32;

    CLv2Adapter();
    ~CLv2Adapter();
    CLv2Adapter(const CLv2Adapter&) = delete;
    CLv2Adapter& operator=(const CLv2Adapter&) = delete;

    bool load(const std::string& location, audioMasterCallback callback, std::string& error);
    AEffect* record() { return &hostRecord; }

    intptr_t dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);
    void setParameter(int32_t index, float value);
    float getParameter(int32_t index);
    void process(float** inputs, float** outputs, int32_t frames, bool accumulate);
    // A request to the host that loaded us, as the plug-in would make it.
    intptr_t callHost(int32_t opcode, int32_t index, intptr_t value, float opt);
    // The plug-in's editor asks for another size: true when the host sized its window.
    bool sizeWindow(int32_t width, int32_t height);

    LV2_URID map(const char* uri);
    const char* unmap(LV2_URID urid);

    LilvWorld* world = nullptr;
    const LilvPlugin* plugin = nullptr;
    LilvInstance* instance = nullptr;
    const LV2_Feature* const* features() const { return featureList; }
    std::vector<float> controls;

private:
    bool instantiate(double rate, std::string& error);
    void queueEvents(const VstEvents* events);
    // Runs zero frames without events so that the instance holds the ports' values.
    void flushControls();
    // The plug-in's current state, as its state interface stores it (key to type and bytes);
    // applyPorts first runs the ports' newer values into the instance.
    using CProperties = std::map<uint32_t, std::pair<uint32_t, std::vector<uint8_t>>>;
    bool saveState(CProperties& properties, bool applyPorts = true);
    // Restoring replaces what the ports have not yet applied: the restored state wins.
    bool restoreState(const CProperties& properties);
    void selectProgram(int32_t program);
    intptr_t query(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);

    AEffect hostRecord{};
    audioMasterCallback hostCallback = nullptr;
    std::mutex mapLock;
    std::vector<std::string> uris;
    LV2_URID_Map mapFeatureData{};
    LV2_URID_Unmap unmapFeatureData{};
    int32_t maxBlockValue = kMaxBlock;
    LV2_Options_Option options[2] = {};
    LV2_Feature mapFeature{}, unmapFeature{}, optionsFeature{}, boundedFeature{};
    const LV2_Feature* featureList[5] = {};

    double sampleRate = 44100.0;
    bool active = false;
    bool controlsPending = true;
    bool used = false; // the instance has run or exchanged state
    std::vector<uint32_t> controlPorts;
    std::vector<float> defaults;
    std::vector<uint32_t> audioIns, audioOuts;
    int32_t midiPort = -1;
    std::vector<uint64_t> sequenceStorage;
    std::vector<uint64_t> emptySequence;
    std::vector<float> silence, scratch;
    std::vector<const LilvNode*> presets;
    std::vector<std::string> presetLabels;
    int32_t currentProgram = 0;
    std::string programName;
    const STalvirTextQueries* texts = nullptr;
    const LV2_State_Interface* stateInterface = nullptr;
    LilvNodes* presetNodes = nullptr;

public:
    CLv2AdapterUi* ui = nullptr;
};

// The plug-in's X11 user interface inside a host window (lv2_adapter_ui_x11.cpp).
CLv2AdapterUi* openLv2Ui(CLv2Adapter& adapter, void* parent, std::string& error);
void idleLv2Ui(CLv2AdapterUi* ui);
void closeLv2Ui(CLv2AdapterUi* ui);
// Tells the open user interface that a port changed.
void notifyLv2Ui(CLv2AdapterUi* ui, uint32_t port, float value);
