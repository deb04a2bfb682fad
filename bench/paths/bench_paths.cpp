// The instrument's speed on every path of the voice bank, as a table, without Google
// Benchmark so that the same program runs on Linux and, built for Windows, under Wine: eight
// held notes (bench/held_chord.h) for the worst case and every factory preset, at both
// qualities, through the voices one after the other and the lanes of each instruction set
// this processor has.
//   talvir_bench_paths [REPETITIONS [SECONDS [WORKLOAD [LANES]]]]
// WORKLOAD limits the table to one workload: "worst", "staggered" (the worst case with the
// notes one sample apart) or a preset number; LANES to one path, named as TALVIR_LANES names
// them (voice, sse2, avx2, avx512).
// Each figure is the median of REPETITIONS (5) timings of at least SECONDS (0.3) of the
// thread's processor time: run it pinned to one core (taskset).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/held_chord.h"
#include "bench/paths/cpu_clock.h"

namespace {

using benchchord::CHeldChord;
using benchchord::kBlockSize;
using benchchord::kSampleRate;
using benchchord::kStaggeredWorstCase;
using benchchord::kVoices;
using benchchord::kWorstCaseProgram;

// Seconds of audio rendered per second: the median of the repetitions.
double realTimeFactor(CHeldChord& chord, int repetitions, double seconds) {
    for (int i = 0; i < 20; ++i) {
        chord.render();
    }
    std::vector<double> factors;
    for (int r = 0; r < repetitions; ++r) {
        const double start = threadCpuSeconds();
        long blocks = 0;
        double elapsed = 0.0;
        do {
            for (int i = 0; i < 16; ++i) {
                chord.render();
            }
            blocks += 16;
            elapsed = threadCpuSeconds() - start;
        } while (elapsed < seconds);
        factors.push_back(static_cast<double>(blocks) * kBlockSize / kSampleRate / elapsed);
    }
    std::sort(factors.begin(), factors.end());
    return factors[factors.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const double seconds = argc > 2 ? std::max(0.01, std::atof(argv[2])) : 0.3;
    const char* only = argc > 3 ? argv[3] : nullptr;
    const char* onlyPath = argc > 4 ? argv[4] : nullptr;
    std::printf("| Workload | Quality | Path | Real-time factor | ns per voice-sample |\n");
    std::printf("|---|---|---|---|---|\n");
    for (int program = kStaggeredWorstCase; program < 8; ++program) {
        char name[32];
        std::snprintf(name, sizeof name, "%d", program);
        const char* key = name;
        if (program == kWorstCaseProgram) {
            key = "worst";
            std::snprintf(name, sizeof name, "worst case");
        } else if (program == kStaggeredWorstCase) {
            key = "staggered";
            std::snprintf(name, sizeof name, "worst case staggered");
        }
        if (only != nullptr && std::strcmp(only, key) != 0) {
            continue;
        }
        for (const bool high : {false, true}) {
            for (int p = CVoiceBank::kOneVoice; p < CVoiceBank::kNumPaths; ++p) {
                const auto path = static_cast<CVoiceBank::EPath>(p);
                if (!CVoiceBank::pathAvailable(path) ||
                    (onlyPath != nullptr && CVoiceBank::pathForChoice(onlyPath) != path)) {
                    continue;
                }
                CHeldChord chord(program, high, path);
                if (chord.sounding() != kVoices) {
                    std::fprintf(stderr, "program %d: not every voice sounds\n", program);
                    return 1;
                }
                const double factor = realTimeFactor(chord, repetitions, seconds);
                std::printf("| %s | %s | %s | %.1f | %.0f |\n", name, high ? "high" : "normal",
                            CVoiceBank::pathName(path), factor,
                            1e9 / (factor * kSampleRate * kVoices));
                std::fflush(stdout);
            }
        }
    }
    return 0;
}
