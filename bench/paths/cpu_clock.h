#pragma once

// Seconds of processor time the calling thread has used, so that other work on a loaded
// machine does not count.
double threadCpuSeconds();
