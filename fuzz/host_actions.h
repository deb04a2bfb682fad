#pragma once
#include <cstddef>
#include <cstdint>

// Turns bytes into a sequence of host actions on one instance of the instrument, made the way
// a careless or hostile host would make them: every dispatcher opcode with hostile index,
// value, pointer and float arguments, parameters with any bit pattern, chunks of any size and
// content, program, rate and block-size changes, suspend and resume, processing of any frame
// count with NaN, infinite, huge or denormal input, and event blocks with odd counts, types,
// sizes, offsets and bytes. Answers null when every output sample was a finite number within
// kOutputLimit (instrument/output_bound.h), else a description of the first broken invariant. Used by the fuzzer and by the replay test.
const char* runHostActions(const uint8_t* data, size_t size);
