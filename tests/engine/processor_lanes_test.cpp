// The wide vector sets count only where the processor has them and the operating system saves
// their registers.
#include <gtest/gtest.h>

#include "engine/processor_lanes.h"

namespace {

constexpr uint32_t kXsaveAndAvx = (1u << 27) | (1u << 28);
constexpr uint32_t kAvx2 = 1u << 5;
constexpr uint32_t kAvx512f = 1u << 16;

TEST(ProcessorLanesTest, SetsNeedTheProcessorAndTheSystemsRegisterSaving) {
    const struct {
        const char* name;
        uint32_t leaf1Ecx, leaf7Ebx;
        uint64_t xcr0;
        bool avx2, avx512;
    } cases[] = {
        {"everything", kXsaveAndAvx, kAvx2 | kAvx512f, 0xE7, true, true},
        {"AVX2 processor", kXsaveAndAvx, kAvx2, 0x7, true, false},
        {"system saves no AVX-512 state", kXsaveAndAvx, kAvx2 | kAvx512f, 0x7, true, false},
        {"system saves no YMM state", kXsaveAndAvx, kAvx2 | kAvx512f, 0x3, false, false},
        {"no OSXSAVE", 1u << 28, kAvx2 | kAvx512f, 0xE7, false, false},
        {"no AVX", 1u << 27, kAvx2 | kAvx512f, 0xE7, false, false},
        {"AVX without AVX2", kXsaveAndAvx, kAvx512f, 0xE7, false, false},
        {"SSE2 only", 0, 0, 0, false, false},
    };
    for (const auto& c : cases) {
        const SProcessorLanes lanes = lanesFromFeatures(c.leaf1Ecx, c.leaf7Ebx, c.xcr0);
        EXPECT_EQ(lanes.avx2, c.avx2) << c.name;
        EXPECT_EQ(lanes.avx512, c.avx512) << c.name;
    }
}

} // namespace
