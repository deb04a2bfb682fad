#pragma once
// Eight held notes on the whole instrument, rendered block by block as a host drives it, for
// the benchmarks. CInstrument is the class the library's CInstrumentWithEditor derives from;
// the editor wrapper only mirrors parameter changes and adds nothing to rendering.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/voice.h"
#include "engine/voice_bank.h"
#include "host/aeffect.h"
#include "instrument/instrument.h"

namespace benchchord {

constexpr float kSampleRate = 44100.0f;
constexpr int kBlockSize = 512;
constexpr int kVoices = 8;
constexpr int kWorstCaseProgram = -1;
// The worst case with the notes started one sample apart, so that the voices' updates every
// 8th sample (counted from each note's start) fall on different samples.
constexpr int kStaggeredWorstCase = -2;

// Eight held notes, fed with quiet noise so that every voice keeps sounding: a preset, or the
// worst case (kWorstCaseProgram, kStaggeredWorstCase), at one quality through one path of the
// voice bank.
class CHeldChord {
public:
    CHeldChord(int program, bool highQuality, CVoiceBank::EPath path)
        : instrument(std::make_unique<CInstrument>(nullptr)),
          input(2, std::vector<float>(kBlockSize)), output(2, std::vector<float>(kBlockSize)) {
        instrument->setSampleRate(kSampleRate);
        instrument->dispatcher(effSetBlockSize, 0, kBlockSize, nullptr, 0.0f);
        if (program == kWorstCaseProgram || program == kStaggeredWorstCase) {
            // body filter at full order on the output, both body types on
            instrument->setProgram(0);
            instrument->setParameter(kParamFilterOrder, 1.0f);
            instrument->setParameter(kParamFilterPos, 1.0f);
            instrument->setParameter(kParamBodyType1, 0.2f);
            instrument->setParameter(kParamBodyType2, 0.6f);
        } else {
            instrument->setProgram(program);
        }
        instrument->setParameter(kParamPolyphony, 1.0f);
        instrument->setParameter(kParamQuality, highQuality ? 1.0f : 0.0f);
        instrument->voiceBank->setPath(path);
        instrument->resume();
        for (int c = 0; c < 2; ++c) {
            in[c] = input[static_cast<size_t>(c)].data();
            out[c] = output[static_cast<size_t>(c)].data();
        }
        render(); // the first frames pass before notes are taken
        playChord(program == kStaggeredWorstCase ? 1 : 0);
        render();
    }

    void render() {
        for (auto& channel : input) {
            for (float& v : channel) {
                noise = noise * 1664525u + 1013904223u;
                v = static_cast<float>(static_cast<int32_t>(noise)) * (0.01f / 2147483648.0f);
            }
        }
        instrument->processReplacing(in, out, kBlockSize);
    }

    int sounding() const {
        int n = 0;
        for (CVoice* voice : instrument->voices) {
            n += voice != nullptr && voice->state() == kVoicePlaying ? 1 : 0;
        }
        return n;
    }

private:
    // Note i starts i * spacing frames into the block.
    void playChord(int spacing) {
        VstMidiEvent notes[kVoices] = {};
        struct {
            int32_t numEvents;
            intptr_t reserved;
            VstEvent* events[kVoices];
        } block{kVoices, 0, {}};
        const int keys[kVoices] = {45, 52, 57, 60, 64, 67, 69, 76};
        for (int i = 0; i < kVoices; ++i) {
            notes[i].type = kVstMidiType;
            notes[i].byteSize = sizeof(VstMidiEvent);
            notes[i].deltaFrames = i * spacing;
            notes[i].midiData[0] = static_cast<char>(0x90);
            notes[i].midiData[1] = static_cast<char>(keys[i]);
            notes[i].midiData[2] = 100;
            block.events[i] = reinterpret_cast<VstEvent*>(&notes[i]);
        }
        instrument->processEvents(reinterpret_cast<VstEvents*>(&block));
    }

    std::unique_ptr<CInstrument> instrument;
    std::vector<std::vector<float>> input, output;
    float* in[2] = {};
    float* out[2] = {};
    uint32_t noise = 1;
};

} // namespace benchchord
