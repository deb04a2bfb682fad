// Drives one instrument instance per input as a hostile host would (see host_actions.h) and
// stops on the first output sample that is not a finite number within the output limit; the sanitizers stop it on any memory error or
// undefined behaviour.
#include <cstdio>
#include <cstdlib>

#include "fuzz/host_actions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (const char* failure = runHostActions(data, size)) {
        std::fprintf(stderr, "invariant broken: %s\n", failure);
        std::abort();
    }
    return 0;
}
