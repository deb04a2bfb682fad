#include "vst3/vst3_identity.h"

#include <cstdio>

#include "talvir_version.h"

namespace {

// "Fx|Instrument": an effect that takes MIDI, as the VST 2 library presents itself, so that
// hosts give it both its audio input and its note input.
const SVst3Identity kIdentity = {
    "Talvir",        "Orvedal Sound Works", TALVIR_VERSION, "Audio Module Class",
    "Fx|Instrument", "VST 3.7.2",
};

} // namespace

const SVst3Identity& vst3Identity() {
    return kIdentity;
}

void vst3ClassIdText(char text[33]) {
    for (int i = 0; i < 4; ++i) {
        std::snprintf(text + 8 * i, 9, "%08X", static_cast<unsigned>(kVst3ClassWords[i]));
    }
}
