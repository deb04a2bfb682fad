#pragma once

// Settings under which the body filter on the output runs away with silent input: every
// parameter at 0.5, then these values, and note 43 at velocity 100.
struct SRunawaySetting {
    int index;
    float value;
};
constexpr SRunawaySetting kRunawaySettings[] = {{6, 0.138f},  {8, 0.945f}, {9, 0.4f}, {12, 0.597f},
                                                {14, 0.936f}, {15, 0.9f},  {19, 0.7f}};
