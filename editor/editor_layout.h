#pragma once

#include "instrument/parameters.h"
#include "toolkit/geometry.h"

// The editor's screen as data: six groups and the 38 units placed in them, in the order the
// screen is built. Unit places are in the coordinates of their group.

enum EGroup : int32_t {
    kGroupMain,
    kGroupLfos,
    kGroupStringA,
    kGroupStringB,
    kGroupFilter,
    kGroupMisc,
    kNumGroups
};

struct SGroupLayout {
    const char* title;
    CRectangle place; // window coordinates
};

enum class EUnitKind {
    dial,    // label, dial and value display under one another from the top-left corner
    fader,   // label, vertical centred fader and value display inside a rectangle
    segments // label and a stacked segment switch, no value display
};

struct SUnitLayout {
    EGroup group;
    EUnitKind kind;
    const char* label;
    int32_t parameter;
    // Dial: the unit's top-left corner (right and bottom unused). Fader: the unit's rectangle.
    // Segment switch: the label's rectangle.
    CRectangle place;
    CRectangle switchPlace;  // segment switch only
    const char* segments[3]; // segment switch only, top to bottom; unused ones null
};

constexpr int kNumUnits = kNumParams;
extern const SGroupLayout kGroupLayouts[kNumGroups];
extern const SUnitLayout kUnitLayouts[kNumUnits];

// The hidden menu over the artwork in the top-left corner, window coordinates.
constexpr CRectangle kMenuPlace{0, 0, 140, 125};
// The plates' corner radius.
constexpr int32_t kGroupCornerRadius = 14;
