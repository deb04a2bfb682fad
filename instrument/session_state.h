#pragma once
#include <cstdint>

#include "instrument/program_record.h"

class CInstrument;

// The state a host keeps in its session for the newer formats (CLAP, VST3), the same bytes in
// each so that a session moves between them: the bank exactly as the VST 2 chunk carries it
// (32 program records), then the number of the current program as four bytes, least
// significant first.
constexpr int kProgramNumberSize = 4;
constexpr int kSessionStateSize = kBankChunkSize + kProgramNumberSize;

// Writes the instrument's state into bytes; false when it has no bank.
bool writeSessionState(CInstrument& instrument, unsigned char* bytes);
// Loads a state of kSessionStateSize bytes, or a bank alone (a VST 2 chunk, which keeps the
// current program number), and selects the program as a host's program change after a bank
// does. Any other size, or a program number out of range, is refused with nothing changed.
bool loadSessionState(CInstrument& instrument, const unsigned char* bytes, int64_t size);
