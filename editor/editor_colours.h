#pragma once

#include "toolkit/geometry.h"

// The editor's palette; the grey matches the background picture around the groups.
constexpr CColour colourGold(228, 189, 31);
constexpr CColour colourBlue(22, 112, 150);
constexpr CColour colourLightBlue(75, 183, 228);
constexpr CColour colourGrey(128, 128, 128);
constexpr CColour colourLightGrey(192, 192, 192);

// Font of every label, value display, switch and group title (Arial, 11 pixels).
constexpr int32_t kEditorFont = 4;
