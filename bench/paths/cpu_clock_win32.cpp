#include <windows.h>

#include "bench/paths/cpu_clock.h"

double threadCpuSeconds() {
    FILETIME created, exited, kernel, user;
    if (!GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user)) {
        return 0.0;
    }
    const ULONGLONG ticks =
        (static_cast<ULONGLONG>(user.dwHighDateTime) << 32) | user.dwLowDateTime;
    return static_cast<double>(ticks) * 1e-7; // 100 ns units
}
