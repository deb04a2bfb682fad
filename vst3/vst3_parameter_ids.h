#pragma once
#include <cstdint>

#include "instrument/parameters.h"

// The parameter ids hosts see: 0..37 are the instrument's parameters under their VST 2
// indices; then the program change, and hidden proxies through which a host hands MIDI
// controllers and pitch bend to the plug-in, one per controller and channel.
constexpr uint32_t kVst3ProgramId = 1000;
constexpr uint32_t kVst3ProxyBase = 0x20000;
constexpr int kVst3Channels = 16;
// The controllers the instrument answers, then pitch bend under its VST3 controller number.
constexpr int kVst3PitchBend = 129;
constexpr int kVst3ProxyControllers[] = {1,   64,  105, 106, 107, 120,           121,
                                         123, 124, 125, 126, 127, kVst3PitchBend};
constexpr int kVst3ControllersPerChannel =
    static_cast<int>(sizeof kVst3ProxyControllers / sizeof kVst3ProxyControllers[0]);
constexpr int kVst3ProxyCount = kVst3Channels * kVst3ControllersPerChannel;
// Every parameter: the instrument's, the program change, the proxies.
constexpr int kVst3ParameterCount = kNumParams + 1 + kVst3ProxyCount;

// The id of the proxy of controller on channel.
constexpr uint32_t vst3ProxyId(int channel, int controller) {
    return kVst3ProxyBase + static_cast<uint32_t>(channel) * 256u +
           static_cast<uint32_t>(controller);
}

// The proxy an id names: its slot (channel x controllers per channel + position), or -1.
int vst3ProxySlot(uint32_t id);
// The MIDI message a proxy's normalised value plays: a controller's data byte round(v x 127),
// pitch bend's 14-bit value round(v x 16383).
void vst3ProxyMessage(int slot, double value, uint8_t bytes[3]);

// Steps of a parameter: a switch's settings past the first (Line B Polarity and Quality: 1,
// Filter Pos: 2), 0 for a continuous parameter.
int vst3StepCount(int index);
// A parameter's value as hosts see it: a switch reports the setting it plays as, step / steps.
double vst3ReportedValue(int index, float value);
