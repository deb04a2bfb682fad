#pragma once

// The host-visible texts of the parameters. Every text fits 15 characters plus terminator.

// Name of a parameter (Quantize/Noise depends on its value); null for indices without one.
const char* parameterName(int index, float value);
// A name that holds for every value, for hosts that read names once: Quantize/Noise is
// "Quantize / Noise" (its value text says which); the others as parameterName gives them.
const char* steadyParameterName(int index);
// Unit label; null where the parameter has none (the host's buffer is then left alone).
const char* parameterLabel(int index);
// Value text; writes an empty text for indices without one. voiceLimit is shown by Polyphony.
void formatParameterDisplay(int index, float value, int voiceLimit, char* text);
// Name of a switch's setting (see switchStepCount); null for no switch or a step beyond it.
const char* switchStepText(int index, int step);
