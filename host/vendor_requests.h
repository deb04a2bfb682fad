#pragma once
#include <cstdint>

#include "host/aeffect.h"

// Our own vendor-specific requests (opcode effVendorSpecific, code in index): the plug-in
// writes the tuning map's name or its last load message into ptr, at most kTuningTextSize
// bytes with the terminator, and answers 1.
constexpr int32_t kTuningNameRequest = fourCharCode('T', 'L', 't', 'n');
constexpr int32_t kTuningMessageRequest = fourCharCode('T', 'L', 't', 'm');
constexpr int kTuningTextSize = 400;
// The voices' vector path in use ("AVX-512", "AVX2", "SSE2" or "one voice"), written into ptr
// like the tuning texts.
constexpr int32_t kLanesRequest = fourCharCode('T', 'L', 'l', 'n');

// The host's scale for the editor (index and value below, the scale as opt, e.g. 2.0 for 200%),
// answered 1. Other plug-in formats hand their host's scale to the instrument through the same
// request. It replaces the desktop's scale; the user's zoom, where chosen, overrides both.
constexpr int32_t kEditorScaleIndex = fourCharCode('P', 'r', 'e', 'S');
constexpr intptr_t kEditorScaleValue = fourCharCode('A', 'e', 'C', 's');
// The capability text a host asks before it sends the scale.
constexpr const char* kEditorScaleCapability = "supportsViewDpiScaling";
