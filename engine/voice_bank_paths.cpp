// The voice bank's lane step, compiled once for each instruction set. The bank picks one when
// the library loads; SSE2 is the baseline every x86 processor we support has. The wider sets
// only change how many lanes one instruction carries, never the arithmetic of a lane.
#include <cmath>
#include <cstdint>

#include "engine/body_filter.h"
#include "engine/delay_line.h"
#include "engine/envelope.h"
#include "engine/lfo.h"
#include "engine/voice.h"
#include "engine/voice_lanes.h"
#include "instrument/instrument.h"

// Each set runs the body filter on vectors of its own width, two of them interleaved (AVX-512:
// one vector of all eight lanes). kCoefficientsFirst: the body's coefficient updates run before
// its passes rather than in their loop (faster with SSE2 and AVX2, slower with AVX-512).
// kTapsInRegisters: the delay lines' taps gather in registers (faster with AVX2 and AVX-512;
// SSE2 has no instruction to put a value into a lane and goes through memory).
namespace lanessse2 {
typedef double BodyVector __attribute__((vector_size(16)));
constexpr int kBodyWidth = 2;
constexpr int kBodyGroups = 2;
constexpr bool kCoefficientsFirst = true;
constexpr bool kTapsInRegisters = false;
#include "engine/voice_bank_step.inc"
} // namespace lanessse2

#pragma GCC push_options
#pragma GCC target("avx2")
namespace lanesavx2 {
typedef double BodyVector __attribute__((vector_size(32)));
constexpr int kBodyWidth = 4;
constexpr int kBodyGroups = 2;
constexpr bool kCoefficientsFirst = true;
constexpr bool kTapsInRegisters = true;
#include "engine/voice_bank_step.inc"
} // namespace lanesavx2
#pragma GCC pop_options

#pragma GCC push_options
#pragma GCC target("avx512f")
namespace lanesavx512 {
typedef double BodyVector __attribute__((vector_size(64)));
constexpr int kBodyWidth = 8;
constexpr int kBodyGroups = 1;
constexpr bool kCoefficientsFirst = false;
constexpr bool kTapsInRegisters = true;
#include "engine/voice_bank_step.inc"
} // namespace lanesavx512
#pragma GCC pop_options

void voicelanes::stepSse2(SVoiceLanes& lanes, SLaneSample& sample) {
    lanessse2::step(lanes, sample);
}

void voicelanes::stepAvx2(SVoiceLanes& lanes, SLaneSample& sample) {
    lanesavx2::step(lanes, sample);
}

void voicelanes::stepAvx512(SVoiceLanes& lanes, SLaneSample& sample) {
    lanesavx512::step(lanes, sample);
}
