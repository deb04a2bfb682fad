// Never run: an aligned 32-byte store written by hand, which the Windows build's assembler
// options must turn into an unaligned one like every aligned vector move the compiler emits.
void storeAlignedProbe(void* memory) {
    __asm__ volatile("vmovapd %%ymm0, 32(%0)" : : "r"(memory) : "memory");
}
