#include "tools/talvir-host/render_scheduler.h"

#include <utility>

CBlockScheduler::CBlockScheduler(std::vector<CFramedMidi> events) : events_(std::move(events)) {}

const std::vector<VstMidiEvent>& CBlockScheduler::nextBlock(int64_t start, int frames) {
    block_.clear();
    while (next_ < events_.size() && events_[next_].frame < start + frames) {
        const CFramedMidi& e = events_[next_++];
        VstMidiEvent h{};
        h.type = kVstMidiType;
        h.byteSize = static_cast<int32_t>(sizeof(VstMidiEvent));
        h.deltaFrames = static_cast<int32_t>(e.frame > start ? e.frame - start : 0);
        for (int i = 0; i < 3; ++i) {
            h.midiData[i] = static_cast<char>(e.data[i]);
        }
        block_.push_back(h);
    }
    return block_;
}
