#pragma once
#include <cstdint>

// Who the VST3 class is: what the factory answers and what moduleinfo.json says, from one table.
// The class id is fixed for good (sessions name the plug-in by it), written as the four words
// hosts print it as; each platform lays them out in its own byte order.
constexpr uint32_t kVst3ClassWords[4] = {0x546C7672, 0x4F535731, 0x9C3E52A1, 0x0D7B41E6};

struct SVst3Identity {
    const char* name;
    const char* vendor;
    const char* version;
    const char* category;      // the class category
    const char* subCategories; // "|"-separated
    const char* sdkVersion;    // the interface version the class is written to
};

const SVst3Identity& vst3Identity();
// The class id as moduleinfo.json writes it: 32 upper-case hexadecimal digits.
void vst3ClassIdText(char text[33]);
