#pragma once
#include <cstdint>
#include <vector>

#include "host/aeffect.h"
#include "tools/talvir-host/render_midi.h"

// Hands out, block by block, the MIDI events that fall into each block, with deltaFrames
// relative to the block start, as hosts deliver them.
class CBlockScheduler {
public:
    explicit CBlockScheduler(std::vector<CFramedMidi> events);

    // The events in frames [start, start + frames); blocks must follow each other. Events
    // before the first block are placed at its start.
    const std::vector<VstMidiEvent>& nextBlock(int64_t start, int frames);

private:
    std::vector<CFramedMidi> events_;
    size_t next_ = 0;
    std::vector<VstMidiEvent> block_;
};
