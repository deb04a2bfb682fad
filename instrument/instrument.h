#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/relaxed.h"
#include "host/host_effect_ext.h"
#include "host/vendor_requests.h"
#include "instrument/output_bound.h"
#include "instrument/parameters.h"
#include "instrument/preset_file.h"
#include "instrument/program_record.h"
#include "tuning/tuning_map.h"

class CVoice;
class CVoiceBank;

// The plug-in object: owns the voices, the tuning map, the body tables and the programs, and
// holds the state that the host requests, the MIDI input, the editor and the voices share.
// Fields written by requests and read by the audio thread are relaxed atomics.
class CInstrument : public CHostEffectExt {
public:
    static constexpr int kNumVoices = 8;
    static constexpr int kLineSize = 8192;
    static constexpr int kBodyTableSize = 30;
    static constexpr int kNumControllers = 128;

    explicit CInstrument(audioMasterCallback audioMaster);
    ~CInstrument() override;

    // Parameters (instrument_parameters.cpp).
    void setParameter(int32_t index, float value) override;
    float getParameter(int32_t index) override;
    void getParameterLabel(int32_t index, char* label) override;
    void getParameterDisplay(int32_t index, char* text) override;
    void getParameterName(int32_t index, char* text) override;

    // Programs and chunks (instrument_programs.cpp).
    void setProgram(int32_t program) override;
    void setProgramName(const char* name) override;
    void getProgramName(char* name) override;
    int32_t getChunk(void** data, bool onlyProgram) override;
    int32_t setChunk(const void* data, int32_t byteSize, bool onlyProgram) override;
    bool getProgramNameIndexed(int32_t category, int32_t index, char* text) override;
    bool copyProgram(int32_t destination) override;

    // MIDI (instrument_midi.cpp) and audio (instrument_render.cpp).
    int32_t processEvents(VstEvents* events) override;
    void process(float** inputs, float** outputs, int32_t sampleFrames) override;
    void processReplacing(float** inputs, float** outputs, int32_t sampleFrames) override;

    // Lifecycle and identity (instrument.cpp).
    void setSampleRate(float rate) override;
    void suspend() override;
    void resume() override;
    bool getOutputProperties(int32_t index, VstPinProperties* properties) override;
    bool getEffectName(char* name) override;
    bool getVendorString(char* text) override;
    bool getProductString(char* text) override;
    int32_t getVendorVersion() override { return 1; }
    int32_t canDo(const char* text) override;
    // kTuningNameRequest and kTuningMessageRequest write the tuning map's name or last
    // load message into ptr (at most kTuningTextSize bytes) and answer 1.
    intptr_t vendorSpecific(int32_t index, intptr_t value, void* ptr, float opt) override;

    // Program and bank files (instrument_presets.cpp), on the user-interface thread. A load
    // goes the way a host's chunk and program change go (values, name, tuning file) and then
    // reports every value to the host as an edit and asks it to update its display. False,
    // with a message naming the file and the fault and nothing changed, for a refused file.
    bool loadPresetFile(const char* path, std::string& message);
    bool loadPresetContents(const SPresetContents& contents);
    // Writes the current program (kProgram) or the whole bank as an opaque file.
    bool savePresetFile(const char* path, EPresetKind kind, std::string& message);
    // Reports each parameter's value as a finished edit, then updateDisplay.
    void reportLoadedValues();

    // Operations of the instrument itself.
    virtual void renderBlock(float** inputs, float** outputs, int32_t sampleFrames, bool replacing);
    // With ask, the user's own choice of a tuning file in the dialog; without, the current
    // program's own file, read without ever asking or waiting (see applyProgramTuning).
    virtual void loadTuning(bool ask);
    virtual const char* getTuningName();
    // True when the current program names a tuning file that could not be read: standard
    // tuning plays, and the file's name (its last path part) goes into name (size bytes).
    bool getMissingTuningFile(char* name, std::size_t size);
    // Standard tuning plays under its own name after a tuning file could not be read; the
    // reader's message, which names that file, stays.
    void playStandardTuning();
    virtual void applyQuality();
    virtual void updateLfoRate(int32_t index);
    // Releases every voice sounding note, and schedules the release of a pending note of that
    // number deltaFrames into the block.
    virtual void noteOff(int32_t time, int32_t deltaFrames, int32_t note);
    virtual void noteOn(int32_t time, int32_t velocity, int32_t note, int32_t detune,
                        int32_t deltaFrames);
    // Stops every voice that sounds note, and forgets every pending note of that number, at
    // once: no release, whatever the pedal does, as All Sound Off does for those voices. A
    // negative note stops every voice.
    void chokeNote(int32_t note);
    // The sustain pedal and the channel-mode messages (instrument_channel_mode.cpp): answers
    // false for any other controller.
    bool channelModeMessage(int32_t controller, int32_t value, int32_t deltaFrames);
    // Releases the voice's sounding note (sounding) and its pending note (pending) as a
    // note-off deltaFrames into the block does; while the pedal is down it holds them instead.
    void releaseVoice(CVoice& voice, int32_t deltaFrames, bool sounding, bool pending);
    // Lifts the sustain pedal: every note it holds is released as its note-off would have
    // released it, deltaFrames into the block.
    void liftPedal(int32_t deltaFrames);
    // Lifts the pedal if a program load or a suspend asked for it since the last call.
    void liftPedalAfterProgramLoad();
    virtual void loadFactoryPresets();
    virtual double* getBodyTable(bool second);
    // One frame of the voice mix, before the output gain.
    void renderSample(float inA, float inB, float& left, float& right);
    // The voices' samples panned onto the two outputs.
    void mixVoices(const float* out, int32_t m, float& left, float& right);
    // Stops the voices whose samples carried the mix past kOutputLimit and mixes the rest.
    void limitOutput(float* out, int32_t m, float& left, float& right);
    // Quenches every voice whose signal memory holds an infinity or a NaN.
    void quenchBrokenVoices();
    // Gives the voices the host's rate: envelope and LFO rates, and string lines long enough
    // for note 0 (allocated here, never on the audio thread). Answers false when memory ran
    // out and the old lines stay.
    bool applySampleRate();
    // Samples in a string line that hold note 0 at this rate, bent down two semitones: 8192 up
    // to 48 kHz, doubling with the rate up to kMaxLineSize.
    static int lineSizeFor(float rate);
    static constexpr int kMaxLineSize = 131072;

    CTuningMap tuningMap;
    CRelaxed<float> paramValues[kNumParams];
    int32_t controllerMap[kNumControllers];
    CRelaxed<int32_t> voiceLimit{1};
    CRelaxed<float> detuneFactor{1.0f};
    CRelaxed<float> satACubed;
    CRelaxed<float> satBCubed;
    float warpCurrent = 0.0f;
    CRelaxed<float> bendTarget{1.0f};
    float bendCurrent = 1.0f;
    CRelaxed<float> outputGain;
    CRelaxed<float> mixComplement;
    CRelaxed<float> leakABSquared;
    CRelaxed<float> leakBASquared;
    CRelaxed<float> cutoffACoef;
    CRelaxed<float> cutoffBCoef;
    ProgramRecord* programs = nullptr;
    CVoice* voices[kNumVoices] = {};
    // Ticks the voices side by side in vector lanes; null only when memory ran out.
    CVoiceBank* voiceBank = nullptr;
    double bodyTable1[kBodyTableSize] = {};
    double bodyTable2[kBodyTableSize] = {};
    CRelaxed<int32_t> filterOrder{5};
    CRelaxed<bool> leakABOn;
    CRelaxed<bool> leakBAOn;
    CRelaxed<bool> body1On;
    CRelaxed<bool> body2On;
    CRelaxed<bool> quantizeNoiseOn;
    CRelaxed<bool> highQuality;
    int32_t sampleCounter = 0;
    int32_t nextVoice = 0;
    CRelaxed<float> quantizeNoiseScale;
    // Set by program changes and chunk loads: the next processing call quenches every voice
    // whose signal memory holds a non-finite value before it renders.
    CRelaxed<bool> voiceCheckPending{false};
    // The sustain pedal as the MIDI input last set it (audio thread only).
    bool pedalDown = false;
    // Set by program changes, chunk loads and suspend: the audio thread lifts the pedal at its
    // next call.
    CRelaxed<bool> pedalLiftPending{false};
    // Set when the current program's tuning file could not be read.
    CRelaxed<bool> tuningFailed{false};

protected:
    // The current program record, or null without programs.
    ProgramRecord* currentProgram();
    // Reads the program's stored tuning path; a file that cannot be read plays standard tuning
    // and the path stays as it is.
    void applyProgramTuning(const char* path);
    // Applies one parameter's rule to the derived fields (after the value is stored).
    void applyParameterRule(int32_t index, float value);
};

constexpr int32_t kInstrumentUniqueId = fourCharCode('T', 'L', 'V', 'R');
