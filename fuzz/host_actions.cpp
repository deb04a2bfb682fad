#include "fuzz/host_actions.h"
#include "fuzz/byte_reader.h"
#include "fuzz/restore_paths.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <unistd.h>
#include <vector>

#include "host/host_editor.h"
#include "host/vendor_requests.h"
#include "instrument/instrument.h"
#include "instrument/output_bound.h"
#include "toolkit/platform/dialogs/file_dialog.h"

namespace {

constexpr int kMaxActions = 256;
// Frames processed per input at most, so that one input stays fast.
constexpr long kMaxFramesPerInput = 1 << 16;
constexpr int kMaxFrames = 8192;
constexpr int kMaxEvents = 80;
// The pointer argument of the dispatcher: room for every documented write, text terminated.
constexpr size_t kBufferSize = 1 << 16;
// Takes pointers in value and ptr, like effGetSpeakerArrangement.
constexpr int32_t kSetSpeakerArrangement = 42;

const int64_t kHostileInts[] = {
    0,   1,   -1,  2,   3,   7,     8,     31,   32,      33,      37,      38,     39,  40,
    126, 127, 128, 255, 376, 12032, 12031, -100, INT_MIN, INT_MAX, 1 << 16, -65536, 512, 4096};

float hostileFloat(CByteReader& in) {
    const float inf = std::numeric_limits<float>::infinity();
    const float table[] = {std::numeric_limits<float>::quiet_NaN(),
                           inf,
                           -inf,
                           0.0f,
                           -0.0f,
                           1.0f,
                           0.5f,
                           0.25f,
                           -1.0f,
                           2.0f,
                           1e-40f,
                           1e30f,
                           -1e30f,
                           3.4e38f,
                           44100.0f,
                           8000.0f,
                           1e7f,
                           1e8f,
                           0.999f,
                           1.0001f,
                           1.0f / 3.0f,
                           2.0f / 3.0f};
    const uint8_t how = in.u8();
    if (how < 96) {
        float v;
        const uint32_t bits = in.u32();
        std::memcpy(&v, &bits, sizeof(v));
        return v;
    }
    if (how < 160) {
        return static_cast<float>(in.u8()) / 255.0f; // the parameters' own range
    }
    return in.pick(table);
}

int64_t hostileInt(CByteReader& in) {
    const uint8_t how = in.u8();
    if (how < 64) {
        return static_cast<int32_t>(in.u32());
    }
    if (how < 128) {
        return in.u8() % 48 - 4;
    }
    return in.pick(kHostileInts);
}

// The host's side of the record: answers the version query, nothing else.
intptr_t hostCallback(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
    return opcode == audioMasterVersion ? 2400 : 0;
}

// A small tuning file whose contents come from the fuzz bytes; chunks and the dialog may
// name it.
std::string gTuningPath;
bool gDialogConfirms = false;

const std::string& tuningPath() {
    if (gTuningPath.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/host-fuzz-XXXXXX";
        const int fd = mkstemp(&pattern[0]);
        if (fd >= 0) {
            close(fd);
            gTuningPath = pattern;
            std::atexit([] { unlink(gTuningPath.c_str()); });
        }
    }
    return gTuningPath;
}

void writeTuningFile(CByteReader& in) {
    std::FILE* file = std::fopen(tuningPath().c_str(), "wb");
    if (!file) {
        return;
    }
    static const char* const kPieces[] = {"[tuning]\n", "[exact tuning]\n",
                                          "note ",      "basefreq = ",
                                          "=",          "\r\n",
                                          "1e308\n",    "nan\n",
                                          "-1200\n",    "note 127 = 12700\n",
                                          ";\n",        "["};
    const int count = in.u8() % 24;
    for (int i = 0; i < count; ++i) {
        const uint8_t how = in.u8();
        if (how < 128) {
            std::fputs(kPieces[how % (sizeof(kPieces) / sizeof(kPieces[0]))], file);
        } else {
            std::fprintf(file, "%d", static_cast<int>(hostileInt(in)));
        }
    }
    std::fclose(file);
}

// A path a restored session may name: the fuzz bytes' own tuning file, or one that never reads.
std::string restorePath(CByteReader& in) {
    const uint8_t choice = in.u8();
    if (choice < 128) {
        return hostileRestorePath(choice);
    }
    writeTuningFile(in);
    return tuningPath();
}

// Set only while the user's own tuning command runs: a dialog anywhere else (a chunk, a
// program change, a parameter) is a fault.
bool gDialogAllowed = false;

bool answerDialog(const SOpenFileRequest& request, char* chosen) {
    if (!gDialogAllowed) {
        std::fprintf(stderr, "host fuzz: a tuning dialog outside the user's command\n");
        std::abort();
    }
    if (!gDialogConfirms || tuningPath().size() + 1 > static_cast<size_t>(request.capacity)) {
        return false;
    }
    std::memcpy(chosen, tuningPath().c_str(), tuningPath().size() + 1);
    return true;
}

class CHostileHost {
public:
    CHostileHost()
        : buffer(kBufferSize), input{std::vector<float>(kMaxFrames),
                                     std::vector<float>(kMaxFrames)},
          output{std::vector<float>(kMaxFrames), std::vector<float>(kMaxFrames)} {
        setOpenFileDialogHook(answerDialog);
        create();
    }
    ~CHostileHost() { closeInstance(); }
    CHostileHost(const CHostileHost&) = delete;
    CHostileHost& operator=(const CHostileHost&) = delete;

    const char* run(CByteReader& in) {
        for (int action = 0; action < kMaxActions && !in.empty() && !failure; ++action) {
            if (!effect) {
                create();
                if (!effect) {
                    return "the instance could not be created again";
                }
            }
            step(in);
        }
        return failure;
    }

private:
    void create() {
        CInstrument* instrument = new CInstrument(hostCallback);
        createPlainEditor(instrument);
        effect = instrument->getAeffect();
    }

    void closeInstance() {
        if (effect) {
            effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
            effect = nullptr;
        }
    }

    intptr_t dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
        return effect->dispatcher(effect, opcode, index, value, ptr, opt);
    }

    void* pointerArgument(CByteReader& in) {
        switch (in.u8() % 4) {
        case 0:
            return nullptr;
        case 1: // an overlong text without a terminator until the buffer's end
            std::memset(buffer.data(), 'x', buffer.size() - 1);
            break;
        default: // fuzz bytes at the start
            for (size_t i = 0, n = in.u8(); i < n; ++i) {
                buffer[i] = static_cast<char>(in.u8());
            }
            break;
        }
        buffer.back() = 0;
        return buffer.data();
    }

    void step(CByteReader& in) {
        switch (in.u8() % 12) {
        case 0:
        case 1:
            processBlock(in);
            break;
        case 2:
            sendEvents(in);
            break;
        case 3:
            setParameter(in);
            break;
        case 4:
            effect->getParameter(effect, static_cast<int32_t>(hostileInt(in)));
            break;
        case 5:
            dispatch(effSetProgram, 0, static_cast<intptr_t>(hostileInt(in)), nullptr, 0.0f);
            break;
        case 6:
            loadChunk(in);
            break;
        case 7:
            dispatch(effSetSampleRate, 0, 0, nullptr, hostileFloat(in));
            dispatch(effSetBlockSize, 0, static_cast<intptr_t>(hostileInt(in)), nullptr, 0.0f);
            break;
        case 8:
            dispatch(effMainsChanged, 0, in.u8() % 2 ? static_cast<intptr_t>(hostileInt(in)) : 0,
                     nullptr, 0.0f);
            break;
        case 9:
            writeTuningFile(in);
            gDialogConfirms = in.u8() % 2 != 0;
            gDialogAllowed = true;
            effect->setParameter(effect, kParamTuningCommand, in.u8() % 2 ? 1.0f : -1.0f);
            gDialogAllowed = false;
            break;
        default:
            anyOpcode(in);
            break;
        }
    }

    // Every read of the fuzz bytes is a statement of its own: the order of evaluation of
    // function arguments differs between compilers, and the replay test must read the bytes
    // as the fuzzer did.
    void setParameter(CByteReader& in) {
        const auto index = static_cast<int32_t>(hostileInt(in));
        const float value = hostileFloat(in);
        // Index 39 is the editor's own tuning command, which may ask.
        gDialogAllowed = index == kParamTuningCommand;
        effect->setParameter(effect, index, value);
        gDialogAllowed = false;
    }

    void anyOpcode(CByteReader& in) {
        const int32_t opcode = in.u8() < 224 ? in.u8() % 80 : static_cast<int32_t>(hostileInt(in));
        const int32_t index = static_cast<int32_t>(hostileInt(in));
        intptr_t value = in.u8() % 2 ? static_cast<intptr_t>(in.u64()) : hostileInt(in);
        void* ptr = pointerArgument(in);
        const float opt = hostileFloat(in);
        if (opcode == effProcessEvents) {
            sendEvents(in);
            return;
        }
        if (opcode == effClose) {
            closeInstance();
            return;
        }
        if (opcode == effGetSpeakerArrangement || opcode == kSetSpeakerArrangement) {
            value = in.u8() % 2 ? reinterpret_cast<intptr_t>(spare) : 0; // a pointer here
        }
        // A chunk of any claimed size may come with the buffer: only the two record sizes,
        // both inside it, are ever read.
        dispatch(opcode, index, value, ptr, opt);
    }

    void loadChunk(CByteReader& in) {
        const bool onlyProgram = in.u8() % 2 != 0;
        void* current = nullptr;
        const intptr_t size = dispatch(effGetChunk, onlyProgram ? 1 : 0, 0, &current, 0.0f);
        std::vector<uint8_t> bytes;
        if (current && size > 0 && size <= static_cast<intptr_t>(kBufferSize)) {
            bytes.assign(static_cast<uint8_t*>(current), static_cast<uint8_t*>(current) + size);
        }
        const uint8_t sizeChoice = in.u8();
        if (sizeChoice >= 192) {
            bytes.resize(in.u32() % (kBufferSize / 4));
        }
        // Overwrite some bytes: values of any bit pattern, names without terminator, paths.
        for (int edits = in.u8() % 16; edits > 0 && !bytes.empty(); --edits) {
            const size_t at = in.u32() % bytes.size();
            const uint8_t how = in.u8();
            if (how < 32 && at + 4 <= bytes.size()) {
                const float f = hostileFloat(in);
                std::memcpy(&bytes[at], &f, sizeof(f));
            } else if (how < 48) {
                const std::string path = restorePath(in);
                const size_t start = at - at % sizeof(ProgramRecord) + 176;
                if (start + path.size() + 1 <= bytes.size() &&
                    path.size() < static_cast<size_t>(kTuningPathSize)) {
                    std::memcpy(&bytes[start], path.c_str(), path.size() + 1);
                }
            } else {
                bytes[at] = in.u8();
            }
        }
        const bool apply = in.u8() % 4 != 0;
        dispatch(effSetChunk, onlyProgram ? 1 : 0, static_cast<intptr_t>(bytes.size()),
                 bytes.empty() ? nullptr : bytes.data(), 0.0f);
        if (apply) {
            dispatch(effSetProgram, 0, dispatch(effGetProgram, 0, 0, nullptr, 0.0f), nullptr, 0.0f);
        }
    }

    void fillInput(CByteReader& in, std::vector<float>& channel, int frames) {
        const uint8_t kind = in.u8() % 8;
        const float amplitude = in.pick(kAmplitudes);
        uint32_t noise = in.u32() | 1u;
        for (int k = 0; k < frames; ++k) {
            noise = noise * 1664525u + 1013904223u;
            const float x = static_cast<float>(noise >> 8) / 8388608.0f - 1.0f;
            float v;
            switch (kind) {
            case 0:
                v = 0.0f;
                break;
            case 1:
            case 2:
                v = x * amplitude;
                break;
            case 3:
                v = amplitude;
                break;
            case 4: // isolated bad samples in normal sound
                v = (noise >> 4) % 61 == 0 ? hostileFloat(in) : x;
                break;
            case 5:
                v = x * 1e-39f; // denormal
                break;
            default: {
                const uint32_t bits = in.u32();
                std::memcpy(&v, &bits, sizeof(v));
                break;
            }
            }
            channel[k] = v;
        }
    }

    void processBlock(CByteReader& in) {
        int frames;
        const uint8_t how = in.u8();
        if (how < 128) {
            frames = static_cast<int>(in.u8()) * 4;
            frames += in.u8() % 4;
        } else if (how < 192) {
            frames = static_cast<int>(in.pick(kHostileInts) % (kMaxFrames + 1));
        } else {
            frames = static_cast<int>(in.u32() % (kMaxFrames + 1));
        }
        if (framesLeft <= 0) {
            frames = frames > 0 ? 1 : frames;
        }
        const int used = frames > 0 ? frames : 0;
        framesLeft -= used;
        fillInput(in, input[0], used);
        fillInput(in, input[1], used);
        const bool replacing = in.u8() % 3 != 0;
        const float held = replacing ? 7.0f : 0.25f;
        for (int k = 0; k < used; ++k) {
            output[0][k] = held;
            output[1][k] = held;
        }
        float* inputs[2] = {input[0].data(), input[1].data()};
        float* outputs[2] = {output[0].data(), output[1].data()};
        const uint8_t missing = in.u8();
        if (missing == 1) {
            inputs[1] = nullptr;
        }
        float** inputArray = missing == 2 ? nullptr : inputs;
        if (replacing) {
            effect->processReplacing(effect, inputArray, outputs, frames);
        } else {
            effect->process(effect, inputArray, outputs, frames);
        }
        // What the instrument gave: the output itself, or what it added to the buffer (give or
        // take the rounding of that sum).
        const float base = replacing ? 0.0f : held;
        const float limit = replacing ? kOutputLimit : kOutputLimit + 1e-5f;
        for (int c = 0; c < 2 && !failure; ++c) {
            for (int k = 0; k < used; ++k) {
                if (!std::isfinite(output[c][k])) {
                    failure = "an output sample is not a finite number";
                } else if (!(std::fabs(output[c][k] - base) <= limit)) {
                    failure = "an output sample is beyond the output limit";
                }
                if (failure) {
                    std::fprintf(stderr, "channel %d frame %d of %d: %g\n", c, k, frames,
                                 output[c][k]);
                    break;
                }
            }
        }
    }

    void sendEvents(CByteReader& in) {
        const int count = in.u8() % (kMaxEvents + 1);
        events.assign(static_cast<size_t>(count), VstMidiEvent{});
        std::vector<char> block(sizeof(VstEvents) + kMaxEvents * sizeof(VstEvent*));
        auto* list = reinterpret_cast<VstEvents*>(block.data());
        VstEvent** entries = &list->events[0];
        for (int i = 0; i < count; ++i) {
            VstMidiEvent& e = events[static_cast<size_t>(i)];
            const uint8_t how = in.u8();
            e.type = how < 224 ? kVstMidiType : static_cast<int32_t>(hostileInt(in));
            e.byteSize = how % 8 == 0 ? static_cast<int32_t>(hostileInt(in))
                                      : static_cast<int32_t>(sizeof(VstMidiEvent));
            e.deltaFrames = how % 4 == 0 ? static_cast<int32_t>(hostileInt(in)) : in.u8() * 2;
            e.flags = static_cast<int32_t>(in.u8());
            const uint8_t statuses[] = {0x80, 0x90, 0x90, 0x90, 0xB0, 0xE0, 0xA0, 0xF0};
            const uint8_t status = in.u8();
            e.midiData[0] = static_cast<char>(
                status < 200 ? statuses[status % 8] | (status >> 4 & 15) : status);
            e.midiData[1] = static_cast<char>(in.u8());
            e.midiData[2] = static_cast<char>(in.u8());
            e.midiData[3] = static_cast<char>(in.u8());
            e.detune = static_cast<char>(in.u8());
            e.noteLength = static_cast<int32_t>(in.u8());
            entries[i] = in.u8() == 255 ? nullptr : reinterpret_cast<VstEvent*>(&e);
        }
        const uint8_t countHow = in.u8();
        list->numEvents = countHow == 255 ? -static_cast<int32_t>(in.u8()) : count;
        dispatch(effProcessEvents, static_cast<int32_t>(hostileInt(in)), 0, list, 0.0f);
    }

    static constexpr float kAmplitudes[] = {1.0f, 0.5f, 8.0f, 9.0f, 500.0f, 1e15f, 3.4e38f, 1e-3f};

    AEffect* effect = nullptr;
    std::vector<char> buffer;
    std::vector<float> input[2];
    std::vector<float> output[2];
    std::vector<VstMidiEvent> events;
    void* spare[4] = {};
    long framesLeft = kMaxFramesPerInput;
    const char* failure = nullptr;
};

} // namespace

const char* runHostActions(const uint8_t* data, size_t size) {
    CByteReader in(data, size);
    CHostileHost host;
    return host.run(in);
}
