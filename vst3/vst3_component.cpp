#include <cstring>
#include <new>

#include "host/process_state.h"
#include "instrument/instrument_with_editor.h"
#include "vst3/vst3_plugin.h"
#include "vst3/vst3_tables.h"
#include "vst3/vst3_text.h"

// The object, its interfaces, its life cycle and its buses: one stereo audio input (the
// excitation), one stereo audio output and one event input of 16 channels.
namespace {

constexpr v3_speaker_arrangement kStereo = V3_SPEAKER_L | V3_SPEAKER_R;
constexpr int32_t kMaxBlock = 1 << 24;

CVst3Plugin* ownerOf(void* self) {
    return vst3OwnerOf(self);
}

// The instrument's requests of its host: the record's user field leads to our instance.
intptr_t instrumentCallback(AEffect* effect, int32_t opcode, int32_t index, intptr_t value,
                            void* ptr, float opt) {
    CVst3Plugin* self = effect ? static_cast<CVst3Plugin*>(effect->user) : nullptr;
    if (self) {
        return self->answerInstrument(opcode, index, value, ptr, opt);
    }
    return opcode == audioMasterVersion ? 2400 : 0;
}

v3_result V3_API initialize(void* self, v3_funknown** context) {
    return ownerOf(self)->initialize(context);
}

v3_result V3_API terminate(void* self) {
    return ownerOf(self)->terminate();
}

v3_result V3_API controllerClassId(void*, v3_tuid) {
    return V3_NOT_IMPLEMENTED; // the component is its own controller
}

v3_result V3_API setIoMode(void*, int32_t) {
    return V3_NOT_IMPLEMENTED;
}

int32_t V3_API busCount(void* self, int32_t mediaType, int32_t direction) {
    return ownerOf(self)->busCount(mediaType, direction);
}

v3_result V3_API busInfo(void* self, int32_t mediaType, int32_t direction, int32_t index,
                         v3_bus_info* info) {
    return ownerOf(self)->busInfo(mediaType, direction, index, info);
}

v3_result V3_API routingInfo(void*, v3_routing_info*, v3_routing_info*) {
    return V3_NOT_IMPLEMENTED;
}

v3_result V3_API activateBus(void* self, int32_t mediaType, int32_t direction, int32_t index,
                             v3_bool state) {
    return ownerOf(self)->activateBus(mediaType, direction, index, state != 0);
}

v3_result V3_API setActive(void* self, v3_bool state) {
    return ownerOf(self)->setActive(state != 0);
}

v3_result V3_API setState(void* self, v3_bstream** stream) {
    return ownerOf(self)->loadState(stream);
}

v3_result V3_API getState(void* self, v3_bstream** stream) {
    return ownerOf(self)->saveState(stream);
}

v3_result V3_API setArrangements(void* self, v3_speaker_arrangement* inputs, int32_t inputCount,
                                 v3_speaker_arrangement* outputs, int32_t outputCount) {
    return ownerOf(self)->setArrangements(inputs, inputCount, outputs, outputCount);
}

v3_result V3_API getArrangement(void* self, int32_t direction, int32_t index,
                                v3_speaker_arrangement* out) {
    return ownerOf(self)->arrangement(direction, index, out);
}

// 32-bit samples only: the instrument computes in single precision, so a 64-bit path would
// only convert.
v3_result V3_API canProcessSampleSize(void*, int32_t size) {
    return size == V3_SAMPLE_32 ? V3_OK : V3_FALSE;
}

uint32_t V3_API latencySamples(void*) {
    return 0;
}

v3_result V3_API setupProcessing(void* self, v3_process_setup* setup) {
    return ownerOf(self)->setupProcessing(setup);
}

v3_result V3_API setProcessing(void* self, v3_bool state) {
    return ownerOf(self)->setProcessing(state != 0);
}

v3_result V3_API process(void* self, v3_process_data* data) {
    return ownerOf(self)->process(data);
}

// The resonators ring on after the input stops.
uint32_t V3_API tailSamples(void*) {
    return 0xFFFFFFFFu;
}

// Nothing from the host's transport.
uint32_t V3_API contextRequirements(void*) {
    return 0;
}

} // namespace

const v3_component_cpp kVst3ComponentTable = {
    {VST3_UNKNOWN_CALLS},
    {initialize, terminate},
    {controllerClassId, setIoMode, busCount, busInfo, routingInfo, activateBus, setActive, setState,
     getState},
};
const v3_audio_processor_cpp kVst3ProcessorTable = {
    {VST3_UNKNOWN_CALLS},
    {setArrangements, getArrangement, canProcessSampleSize, latencySamples, setupProcessing,
     setProcessing, process, tailSamples},
};
const v3_process_context_requirements_cpp kVst3ContextTable = {
    {VST3_UNKNOWN_CALLS},
    {contextRequirements},
};

CVst3Plugin* vst3OwnerOf(void* self) {
    return static_cast<SVst3Face<void, CVst3Plugin>*>(self)->owner;
}

v3_result V3_API vst3Query(void* self, const v3_tuid iid, void** object) {
    if (!object) {
        return V3_INVALID_ARG;
    }
    *object = iid ? vst3OwnerOf(self)->queryInterface(iid) : nullptr;
    return *object ? V3_OK : V3_NO_INTERFACE;
}

uint32_t V3_API vst3Reference(void* self) {
    return vst3OwnerOf(self)->addReference();
}

uint32_t V3_API vst3Release(void* self) {
    return vst3OwnerOf(self)->release();
}

CVst3Plugin::CVst3Plugin()
    : componentFace{&kVst3ComponentTable, this}, processorFace{&kVst3ProcessorTable, this},
      controllerFace{&kVst3ControllerTable, this}, mappingFace{&kVst3MappingTable, this},
      unitFace{&kVst3UnitTable, this}, contextFace{&kVst3ContextTable, this},
      mainThread(std::this_thread::get_id()) {
    std::memset(eventRecords, 0, sizeof eventRecords);
    std::memset(scheduled, 0, sizeof scheduled);
    for (int i = 0; i < kEventBatch; ++i) {
        eventBlock.events[i] = reinterpret_cast<VstEvent*>(&eventRecords[i]);
    }
    gOutOfMemory = false;
    CInstrumentWithEditor* created = new (std::nothrow) CInstrumentWithEditor(instrumentCallback);
    if (!created || gOutOfMemory) {
        delete created;
        return;
    }
    instrument = created;
    AEffect* effect = instrument->getAeffect();
    effect->user = this;
    effect->dispatcher(effect, effOpen, 0, 0, nullptr, 0.0f);
    for (int i = 0; i < kNumParams; ++i) {
        reportedValues[i] = instrument->getParameter(i);
    }
    reportedProgram = instrument->getProgram();
}

CVst3Plugin::~CVst3Plugin() {
    terminate();
    if (instrument) {
        if (active) {
            setActive(false);
        }
        AEffect* effect = instrument->getAeffect();
        effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f); // deletes the instrument
        instrument = nullptr;
    }
    freeScratch();
}

void* CVst3Plugin::queryInterface(const v3_tuid iid) {
    void* face = nullptr;
    if (v3_tuid_match(iid, v3_funknown_iid) || v3_tuid_match(iid, v3_plugin_base_iid) ||
        v3_tuid_match(iid, v3_component_iid)) {
        face = &componentFace;
    } else if (v3_tuid_match(iid, v3_audio_processor_iid)) {
        face = &processorFace;
    } else if (v3_tuid_match(iid, v3_edit_controller_iid)) {
        face = &controllerFace;
    } else if (v3_tuid_match(iid, v3_midi_mapping_iid)) {
        face = &mappingFace;
    } else if (v3_tuid_match(iid, v3_unit_information_iid)) {
        face = &unitFace;
    } else if (v3_tuid_match(iid, v3_process_context_requirements_iid)) {
        face = &contextFace;
    }
    if (face) {
        addReference();
    }
    return face;
}

uint32_t CVst3Plugin::addReference() {
    return references.fetch_add(1, std::memory_order_relaxed) + 1;
}

uint32_t CVst3Plugin::release() {
    const uint32_t left = references.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) {
        delete this;
    }
    return left;
}

v3_result CVst3Plugin::initialize(v3_funknown** context) {
    if (!instrument) {
        return V3_NOMEM;
    }
    if (hostContext) {
        return V3_FALSE; // already initialized
    }
    if (!context) {
        return V3_INVALID_ARG;
    }
    hostContext = context;
    v3_cpp_obj_ref(hostContext);
    mainThread = std::this_thread::get_id();
    return V3_OK;
}

v3_result CVst3Plugin::terminate() {
    if (active) {
        setActive(false);
    }
    setComponentHandler(nullptr);
    if (hostContext) {
        v3_cpp_obj_unref(hostContext);
        hostContext = nullptr;
    }
    return V3_OK;
}

int32_t CVst3Plugin::busCount(int32_t mediaType, int32_t direction) const {
    if (mediaType == V3_AUDIO && (direction == V3_INPUT || direction == V3_OUTPUT)) {
        return 1;
    }
    return mediaType == V3_EVENT && direction == V3_INPUT ? 1 : 0;
}

v3_result CVst3Plugin::busInfo(int32_t mediaType, int32_t direction, int32_t index,
                               v3_bus_info* info) const {
    if (!info || index != 0 || busCount(mediaType, direction) == 0) {
        return V3_INVALID_ARG;
    }
    std::memset(info, 0, sizeof *info);
    info->media_type = mediaType;
    info->direction = direction;
    info->bus_type = V3_MAIN;
    info->flags = V3_DEFAULT_ACTIVE;
    if (mediaType == V3_EVENT) {
        info->channel_count = 16;
        copyToUtf16(info->bus_name, "MIDI In", 128);
    } else {
        info->channel_count = 2;
        copyToUtf16(info->bus_name, direction == V3_INPUT ? "Excitation" : "Output", 128);
    }
    return V3_OK;
}

v3_result CVst3Plugin::activateBus(int32_t mediaType, int32_t direction, int32_t index,
                                   bool state) {
    if (index != 0 || busCount(mediaType, direction) == 0) {
        return V3_INVALID_ARG;
    }
    if (mediaType == V3_EVENT) {
        eventBusActive = state;
    } else {
        busActive[direction == V3_INPUT ? 0 : 1] = state;
    }
    return V3_OK;
}

v3_result CVst3Plugin::setArrangements(const v3_speaker_arrangement* inputs, int32_t inputCount,
                                       const v3_speaker_arrangement* outputs, int32_t outputCount) {
    if (active || inputCount != 1 || outputCount != 1 || !inputs || !outputs ||
        inputs[0] != kStereo || outputs[0] != kStereo) {
        return V3_FALSE;
    }
    return V3_OK;
}

v3_result CVst3Plugin::arrangement(int32_t direction, int32_t index,
                                   v3_speaker_arrangement* out) const {
    if (!out || index != 0 || (direction != V3_INPUT && direction != V3_OUTPUT)) {
        return V3_INVALID_ARG;
    }
    *out = kStereo;
    return V3_OK;
}

v3_result CVst3Plugin::setupProcessing(const v3_process_setup* setup) {
    if (!setup || active || setup->symbolic_sample_size != V3_SAMPLE_32 ||
        !(setup->sample_rate >= 1.0 && setup->sample_rate <= 1.0e7) || setup->max_block_size <= 0 ||
        setup->max_block_size > kMaxBlock) {
        return V3_FALSE;
    }
    sampleRate = setup->sample_rate;
    maxFrames = setup->max_block_size;
    return V3_OK;
}

void CVst3Plugin::freeScratch() {
    for (float*& buffer : scratch) {
        delete[] buffer;
        buffer = nullptr;
    }
    preparedFrames = 0;
}

v3_result CVst3Plugin::setActive(bool state) {
    if (!instrument) {
        return V3_FALSE;
    }
    AEffect* effect = instrument->getAeffect();
    if (!state) {
        if (active) {
            processing = false;
            effect->dispatcher(effect, effMainsChanged, 0, 0, nullptr, 0.0f);
            active = false;
        }
        return V3_OK;
    }
    if (active) {
        return V3_OK;
    }
    // A host that never set processing up gets the common defaults.
    const int32_t frames = maxFrames > 0 ? maxFrames : 1024;
    if (frames > preparedFrames) {
        freeScratch();
        for (float*& buffer : scratch) {
            buffer = new (std::nothrow) float[static_cast<size_t>(frames)]();
            if (!buffer) {
                freeScratch();
                return V3_NOMEM;
            }
        }
        preparedFrames = frames;
    }
    effect->dispatcher(effect, effSetSampleRate, 0, 0, nullptr, static_cast<float>(sampleRate));
    effect->dispatcher(effect, effSetBlockSize, 0, frames, nullptr, 0.0f);
    effect->dispatcher(effect, effMainsChanged, 0, 1, nullptr, 0.0f);
    active = true;
    return V3_OK;
}

v3_result CVst3Plugin::setProcessing(bool state) {
    if (state && !active) {
        return V3_FALSE;
    }
    processing = state;
    return V3_OK;
}
