// A reference for the cost of our voices: eight plucked strings of the Synthesis ToolKit's
// StifKarp model (a delay-line string with a stiffness all-pass chain and a loop filter),
// summed and rendered in blocks of 512 at 44.1 kHz, as the instrument benchmark renders.
#ifdef TALVIR_HAVE_STK
#include <benchmark/benchmark.h>

#include <StifKarp.h>

#include <cmath>
#include <memory>
#include <vector>

#include "instrument/denormal_guard.h"

namespace {

constexpr double kSampleRate = 44100.0;
constexpr int kBlockSize = 512;
constexpr int kVoices = 8;

void referenceStifKarpEightVoices(benchmark::State& state) {
    stk::Stk::setSampleRate(kSampleRate);
    const double keys[kVoices] = {45, 52, 57, 60, 64, 67, 69, 76};
    std::vector<std::unique_ptr<stk::StifKarp>> strings;
    for (double key : keys) {
        strings.push_back(std::make_unique<stk::StifKarp>(20.0));
        strings.back()->noteOn(440.0 * std::pow(2.0, (key - 69.0) / 12.0), 0.8);
    }
    std::vector<float> out(kBlockSize);
    int blocks = 0;
    for (auto _ : state) {
        // The same protection against denormal numbers as our processing calls.
        CDenormalGuard denormals;
        for (int k = 0; k < kBlockSize; ++k) {
            double sum = 0.0;
            for (auto& s : strings) {
                sum += s->tick();
            }
            out[static_cast<size_t>(k)] = static_cast<float>(sum);
        }
        benchmark::DoNotOptimize(out.data());
        // Pluck again now and then so that the strings keep ringing.
        if (++blocks % 64 == 0) {
            for (auto& s : strings) {
                s->pluck(0.8);
            }
        }
    }
    state.counters["realtime_factor"] =
        benchmark::Counter(kBlockSize / kSampleRate, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["s_per_voice_sample"] = benchmark::Counter(
        double(kBlockSize) * kVoices,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(referenceStifKarpEightVoices);

} // namespace
#endif
