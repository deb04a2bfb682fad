// The whole instrument rendering eight held notes (bench/held_chord.h) through each path of
// the voice bank.
#include <benchmark/benchmark.h>

#include "bench/held_chord.h"

namespace {

using benchchord::CHeldChord;
using benchchord::kBlockSize;
using benchchord::kSampleRate;
using benchchord::kVoices;
using benchchord::kWorstCaseProgram;

void renderHeldChord(benchmark::State& state, CHeldChord& chord) {
    if (chord.sounding() != kVoices) {
        state.SkipWithError("not every voice sounds");
        return;
    }
    for (auto _ : state) {
        chord.render();
    }
    state.counters["realtime_factor"] =
        benchmark::Counter(kBlockSize / kSampleRate, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["s_per_voice_sample"] = benchmark::Counter(
        double(kBlockSize) * kVoices,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["voices"] = chord.sounding();
}

// Arguments: program (-1 for the worst case), quality (0 normal, 1 high), and the path: the
// voices ticked one after the other (0) or side by side in the voice bank's lanes of SSE2 (1),
// AVX2 (2) or AVX-512 (3).
void instrumentEightVoices(benchmark::State& state) {
    const auto path = static_cast<CVoiceBank::EPath>(state.range(2));
    if (!CVoiceBank::pathAvailable(path)) {
        state.SkipWithError("not on this processor");
        return;
    }
    CHeldChord chord(static_cast<int>(state.range(0)), state.range(1) != 0, path);
    renderHeldChord(state, chord);
}
BENCHMARK(instrumentEightVoices)
    ->ArgNames({"program", "high", "path"})
    ->ArgsProduct({{kWorstCaseProgram, 0, 1, 2, 3, 4, 5, 6, 7},
                   {0, 1},
                   {CVoiceBank::kOneVoice, CVoiceBank::kSse2, CVoiceBank::kAvx2,
                    CVoiceBank::kAvx512}});

} // namespace
