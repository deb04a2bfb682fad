/*
 * Maps proxy parameter ids to slots and slots to MIDI messages, and gives the host's view of
 * switch parameters. A proxy id is kVst3ProxyBase + channel x 256 + controller number. A slot is
 * channel x kVst3ControllersPerChannel + the controller's position in kVst3ProxyControllers.
 */
#include "vst3/vst3_parameter_ids.h"

#include <cmath>

namespace {

constexpr uint8_t kStatusControl = 0xB0;
constexpr uint8_t kStatusPitchBend = 0xE0;

// NaN and values at or below 0 give 0, and values above 1 count as 1. For example, 0.5 x 127 =
// 63.5 rounds to 64.
int scaled(double value, int top) {
    if (!(value > 0.0)) {
        return 0;
    }
    const double v = std::round((value > 1.0 ? 1.0 : value) * top);
    return static_cast<int>(v);
}

} // namespace

int vst3ProxySlot(uint32_t id) {
    if (id < kVst3ProxyBase) {
        return -1;
    }
    const uint32_t offset = id - kVst3ProxyBase;
    // Example: kVst3ProxyBase + 3 x 256 + 64 gives channel 3 and controller 64, which is at
    // position 1, so the slot is 3 x 13 + 1 = 40.
    const uint32_t channel = offset / 256u;
    const int controller = static_cast<int>(offset % 256u);
    if (channel >= static_cast<uint32_t>(kVst3Channels)) {
        return -1;
    }
    for (int i = 0; i < kVst3ControllersPerChannel; ++i) {
        if (kVst3ProxyControllers[i] == controller) {
            return static_cast<int>(channel) * kVst3ControllersPerChannel + i;
        }
    }
    // A controller number that is not in the list, such as 7, names no proxy.
    return -1;
}

void vst3ProxyMessage(int slot, double value, uint8_t bytes[3]) {
    const int channel = slot / kVst3ControllersPerChannel;
    const int controller = kVst3ProxyControllers[slot % kVst3ControllersPerChannel];
    if (controller == kVst3PitchBend) {
        const int bend = scaled(value, 16383);
        bytes[0] = static_cast<uint8_t>(kStatusPitchBend | channel);
        bytes[1] = static_cast<uint8_t>(bend & 0x7F);
        // Low 7 bits first, then high 7 bits; the centre value 8192 becomes 0x00 then 0x40.
        bytes[2] = static_cast<uint8_t>(bend >> 7);
    } else {
        bytes[0] = static_cast<uint8_t>(kStatusControl | channel);
        bytes[1] = static_cast<uint8_t>(controller);
        bytes[2] = static_cast<uint8_t>(scaled(value, 127));
    }
}

// Indices outside the instrument's parameters report 0 steps, so vst3ReportedValue passes their
// values through unchanged.
int vst3StepCount(int index) {
    return index >= 0 && index < kNumParams ? switchStepCount(index) : 0;
}

double vst3ReportedValue(int index, float value) {
    return vst3StepCount(index) > 0 ? switchSettingValue(index, value) : value;
}
