#include "instrument/instrument.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "engine/body_filter.h"
#include "engine/lfo.h"
#include "engine/voice.h"
#include "engine/voice_bank.h"
#include "host/host_editor.h"
#include "host/text_format.h"
#include "toolkit/platform/dialogs/file_dialog.h"
#include "tuning/bounded_file_reader.h"
#include "tuning/tuning_kind.h"

namespace {
constexpr const char* kEffectName = "Talvir";
constexpr const char* kProductName = "Talvir Comb Filter";
constexpr const char* kVendorName = "Orvedal Sound Works";

// The tuning dialog's filters: every kind first, then each kind alone.
constexpr SOpenFileFilter kTuningFilters[] = {
    {"Tuning files (*.tun;*.scl;*.kbm)", "*.tun;*.scl;*.kbm"},
    {"TUN files (*.tun)", "*.tun"},
    {"Scala scales (*.scl)", "*.scl"},
    {"Scala keyboard mappings (*.kbm)", "*.kbm"},
};
constexpr int kTuningFilterCount = sizeof(kTuningFilters) / sizeof(kTuningFilters[0]);

// Controllers that drive parameters from the start (all others are unassigned).
struct SControllerAssignment {
    int controller;
    int parameter;
};
constexpr SControllerAssignment kDefaultControllers[] = {
    {1, kParamFilterSustain},
    {105, kParamLeakageCut},
    {106, kParamResonance},
    {107, kParamWarp},
};
} // namespace

CInstrument::CInstrument(audioMasterCallback audioMaster)
    : CHostEffectExt(audioMaster, kNumPrograms, kNumParams) {
    tuningMap.reset();

    programs = new (std::nothrow) ProgramRecord[kNumPrograms];
    if (programs) {
        for (int p = 0; p < kNumPrograms; ++p) {
            initProgram(programs[p]);
        }
    }

    setNumInputs(2);
    setNumOutputs(2);
    canProcessReplacing(true);
    hasVu(false);
    hasClip(false);
    setUniqueID(kInstrumentUniqueId);

    for (int32_t& entry : controllerMap) {
        entry = -1;
    }
    for (const SControllerAssignment& a : kDefaultControllers) {
        controllerMap[a.controller] = a.parameter;
    }
    // Values the voices see while they are constructed, before program 0 is applied.
    paramValues[kParamResonance] = 0.8f;
    paramValues[kParamWarp] = 0.5f;
    paramValues[kParamRandomPan] = 0.0f;
    paramValues[kParamVelToVol] = 0.5f;
    paramValues[kParamVelToBright] = 0.5f;
    filterOrder = 5;
    bendTarget = 1.0f;
    bendCurrent = 1.0f;
    detuneFactor = 1.0f;
    sampleCounter = 0;
    nextVoice = 0;
    warpCurrent = paramValues[kParamWarp];
    for (CVoice*& voice : voices) {
        voice = new (std::nothrow) CVoice(this, kLineSize);
    }
    voiceBank = new (std::nothrow) CVoiceBank(this, voices);

    loadFactoryPresets();
    if (programs) {
        setProgram(0);
    }
    suspend();
}

CInstrument::~CInstrument() {
    delete voiceBank;
    voiceBank = nullptr;
    delete[] programs;
    programs = nullptr;
    for (CVoice*& voice : voices) {
        delete voice;
        voice = nullptr;
    }
}

void CInstrument::setSampleRate(float rate) {
    // Rates the voices cannot work with (zero, negative, NaN, infinite) are refused.
    if (rate > 0.0f && rate <= 1.0e7f) {
        sampleRate = rate;
        applySampleRate();
    }
}

int CInstrument::lineSizeFor(float rate) {
    // Note 0 of the standard tuning, a whole tone lower at full pitch bend, and the four taps.
    const double needed = static_cast<double>(rate) / 8.1757989156 * 1.1225 + 8.0;
    int size = kLineSize;
    while (size < needed && size < kMaxLineSize) {
        size *= 2;
    }
    return size;
}

bool CInstrument::applySampleRate() {
    const int size = lineSizeFor(sampleRate);
    bool allocated = true;
    for (CVoice* voice : voices) {
        if (!voice) {
            continue;
        }
        voice->setSampleRate(sampleRate);
        if (voice->lineSize != size && !voice->resizeLines(size)) {
            allocated = false;
        }
    }
    if (!allocated) {
        std::fprintf(stderr,
                     "Talvir: no memory for string lines of %d samples: low notes at %g Hz "
                     "play higher than they should\n",
                     size, static_cast<double>(sampleRate));
    }
    return allocated;
}

void CInstrument::suspend() {
    for (CVoice* voice : voices) {
        if (voice) {
            voice->stop(true);
        }
    }
    // The voices forgot what the pedal held; the audio thread lets go of the pedal itself.
    pedalLiftPending = true;
}

void CInstrument::resume() {
    applySampleRate();
    wantEvents(1);
}

void CInstrument::applyQuality() {
    const int interval = highQuality ? 1 : 8;
    for (CVoice* voice : voices) {
        if (voice && voice->body) {
            voice->body->setUpdateInterval(interval);
        }
    }
}

void CInstrument::updateLfoRate(int32_t index) {
    const float v =
        paramValues[index == kParamLfoAFreq || index == kParamLfoBFreq || index == kParamLfoWarpFreq
                        ? index
                        : kParamLfoAFreq];
    const float hz = v * v * 200.0f;
    for (CVoice* voice : voices) {
        if (!voice || voice->state() == kVoiceFree) {
            continue;
        }
        CLfo* lfo = index == kParamLfoAFreq      ? voice->lfoA
                    : index == kParamLfoBFreq    ? voice->lfoB
                    : index == kParamLfoWarpFreq ? voice->lfoWarp
                                                 : nullptr;
        if (lfo) {
            lfo->setFrequency(hz);
        }
    }
}

const char* CInstrument::getTuningName() {
    return tuningMap.getName();
}

double* CInstrument::getBodyTable(bool second) {
    return second ? bodyTable2 : bodyTable1;
}

void CInstrument::loadTuning(bool ask) {
    ProgramRecord* program = currentProgram();
    char path[kTuningPathSize] = {};
    if (program) {
        copyText(path, program->tuningPath, kTuningPathSize);
    }
    if (!ask) {
        applyProgramTuning(path);
        return;
    }
    // The user's own choice: the dialog starts at the program's file.
    const bool loaded = path[0] != 0 && tuningMap.loadFile(path);
    tuningFailed = path[0] != 0 && !loaded;
    SOpenFileRequest request{"Open a Scala .TUN File", kTuningFilters[0].name,
                             kTuningFilters[0].patterns, lastTuningFile(path), kTuningPathSize};
    request.moreFilters = kTuningFilters + 1;
    request.moreFilterCount = kTuningFilterCount - 1;
    char chosen[kTuningPathSize] = {};
    const EOpenFileAnswer answer = askOpenFile(request, chosen);
    if (answer == kOpenFileChosen) {
        chosen[kTuningPathSize - 1] = 0;
        // A keyboard mapping chosen while a scale is in use maps that scale.
        char stored[kTuningPathSize] = {};
        if (composeTuningPath(path, chosen, stored, kTuningPathSize)) {
            tuningFailed = !tuningMap.loadFile(stored);
            if (program) {
                copyText(program->tuningPath, stored, kTuningPathSize);
            }
        } else {
            std::snprintf(tuningMap.message, sizeof(tuningMap.message),
                          "The scale and mapping paths together are longer than the %d "
                          "characters a program holds: the mapping is not used",
                          kTuningPathSize - 2);
        }
        if (tuningFailed) {
            playStandardTuning();
        }
    } else if (answer == kOpenFileCancelled && !tuningFailed) {
        // The user's cancel lets the program forget a tuning file that loaded; one that could
        // not be found stays, so that the session keeps it for the machine that has the file.
        if (program) {
            program->tuningPath[0] = 0;
        }
    } else if (tuningFailed) {
        playStandardTuning();
    }
}

void CInstrument::applyProgramTuning(const char* path) {
    // A program load never asks: the host may be restoring a session on its own thread, and a
    // file that is missing or broken there must not hold it up. The program keeps its path,
    // standard tuning plays, and the editor's menu offers to locate the file.
    if (path[0] == 0) {
        tuningFailed = false;
        tuningMap.reset();
        return;
    }
    tuningFailed = !tuningMap.loadFile(path);
    if (tuningFailed) {
        playStandardTuning();
    }
}

bool CInstrument::getMissingTuningFile(char* name, std::size_t size) {
    const ProgramRecord* program = currentProgram();
    if (!tuningFailed || !program || program->tuningPath[0] == 0 || size == 0) {
        return false;
    }
    // Of a scale and its mapping, the first file that cannot be opened names it (the scale
    // when both open and one does not read); a name too long for the room is cut.
    char path[kTuningPathSize];
    copyText(path, program->tuningPath, kTuningPathSize);
    const char* file = path;
    if (char* separator = std::strchr(path, kTuningPairSeparator)) {
        *separator = 0;
        if (CBoundedFileReader::canOpen(path) && !CBoundedFileReader::canOpen(separator + 1)) {
            file = separator + 1;
        }
    }
    const char* start = file;
    for (const char* p = file; *p != 0; ++p) {
        if (*p == '/' || *p == '\\') {
            start = p + 1;
        }
    }
    copyText(name, start, static_cast<int32_t>(size));
    return true;
}

void CInstrument::playStandardTuning() {
    char message[CTuningMap::kMessageSize];
    copyText(message, tuningMap.getMessage(), CTuningMap::kMessageSize);
    tuningMap.reset();
    copyText(tuningMap.message, message, CTuningMap::kMessageSize);
}

bool CInstrument::getOutputProperties(int32_t index, VstPinProperties* properties) {
    if (index < 0 || index > 1) {
        return false;
    }
    std::snprintf(properties->label, sizeof(properties->label), "Talvir %1d", index + 1);
    properties->flags = kVstPinIsActive | kVstPinIsStereo;
    return true;
}

bool CInstrument::getEffectName(char* name) {
    copyText(name, kEffectName, kVstEffectNameSize);
    return true;
}

bool CInstrument::getVendorString(char* text) {
    copyText(text, kVendorName, kVstVendorTextSize);
    return true;
}

bool CInstrument::getProductString(char* text) {
    copyText(text, kProductName, kVstVendorTextSize);
    return true;
}

int32_t CInstrument::canDo(const char* text) {
    if (std::strcmp(text, "receiveVstEvents") == 0 ||
        std::strcmp(text, "receiveVstMidiEvent") == 0 ||
        std::strcmp(text, kEditorScaleCapability) == 0) {
        return 1;
    }
    return -1;
}

intptr_t CInstrument::vendorSpecific(int32_t index, intptr_t value, void* ptr, float opt) {
    if (index == kEditorScaleIndex && value == kEditorScaleValue) {
        if (editor) {
            editor->setHostScale(opt);
        }
        return 1;
    }
    if (index == kLanesRequest && ptr) {
        copyText(static_cast<char*>(ptr),
                 voiceBank ? CVoiceBank::pathName(voiceBank->getPath()) : "one voice",
                 kTuningTextSize);
        return 1;
    }
    if (index != kTuningNameRequest && index != kTuningMessageRequest) {
        return 0;
    }
    if (!ptr) {
        return 0;
    }
    copyText(static_cast<char*>(ptr),
             index == kTuningNameRequest ? tuningMap.getName() : tuningMap.getMessage(),
             kTuningTextSize);
    return 1;
}

ProgramRecord* CInstrument::currentProgram() {
    if (!programs || curProgram < 0 || curProgram >= kNumPrograms) {
        return nullptr;
    }
    return &programs[curProgram];
}
