#pragma once
#include <cstddef>
#include <string>

// What hosts of the newer formats show and read back for a parameter: the instrument's own
// value text followed by its unit ("2.2600 s"), and a typed plain number, with or without that
// unit, read as the 0..1 value that shows it.

// The value text and unit of the parameter at value (held to 0..1), without padding.
void formatParameterText(int index, double value, char* text, std::size_t size);
// Reads a typed number for a parameter whose value text is a plain number: seconds, semitones,
// percent or a bare number. False for any other parameter or text; value is then unchanged.
bool readParameterText(int index, const char* text, double* value);
// The text without the spaces that pad it to the host record's fields.
std::string trimmedText(const char* text);
