#include "engine/processor_lanes.h"

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <cpuid.h>
#define TALVIR_X86_LANES 1
#endif

namespace {
constexpr uint32_t kOsXsave = 1u << 27; // leaf 1 ECX
constexpr uint32_t kAvx = 1u << 28;     // leaf 1 ECX
constexpr uint32_t kAvx2 = 1u << 5;     // leaf 7 EBX
constexpr uint32_t kAvx512f = 1u << 16; // leaf 7 EBX
// XCR0: SSE and AVX state; opmask, upper halves of ZMM0-15 and ZMM16-31.
constexpr uint64_t kYmmState = 0x6;
constexpr uint64_t kZmmState = 0xE6;
} // namespace

SProcessorLanes lanesFromFeatures(uint32_t leaf1Ecx, uint32_t leaf7Ebx, uint64_t xcr0) {
    SProcessorLanes lanes;
    const bool ymm =
        (leaf1Ecx & (kOsXsave | kAvx)) == (kOsXsave | kAvx) && (xcr0 & kYmmState) == kYmmState;
    lanes.avx2 = ymm && (leaf7Ebx & kAvx2) != 0;
    lanes.avx512 = lanes.avx2 && (leaf7Ebx & kAvx512f) != 0 && (xcr0 & kZmmState) == kZmmState;
    return lanes;
}

SProcessorLanes readProcessorLanes() {
#ifdef TALVIR_X86_LANES
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d)) {
        return {};
    }
    const uint32_t leaf1Ecx = c;
    uint32_t leaf7Ebx = 0;
    if (__get_cpuid_count(7, 0, &a, &b, &c, &d)) {
        leaf7Ebx = b;
    }
    uint64_t xcr0 = 0;
    if ((leaf1Ecx & kOsXsave) != 0) {
        uint32_t low = 0, high = 0;
        __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
        xcr0 = (static_cast<uint64_t>(high) << 32) | low;
    }
    return lanesFromFeatures(leaf1Ecx, leaf7Ebx, xcr0);
#else
    return {};
#endif
}
