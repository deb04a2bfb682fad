#pragma once
#include <cstdint>

// Which wide vector sets this processor runs: the processor must have them (CPUID) and the
// operating system must save their registers on a thread switch (XGETBV). Read once.
struct SProcessorLanes {
    bool avx2 = false;
    bool avx512 = false;
};

// From the processor's feature words: CPUID leaf 1 ECX, leaf 7 EBX and the XCR0 register (0
// where OSXSAVE says the system offers no XGETBV).
SProcessorLanes lanesFromFeatures(uint32_t leaf1Ecx, uint32_t leaf7Ebx, uint64_t xcr0);
// This processor's, as the operating system lets us use them.
SProcessorLanes readProcessorLanes();
