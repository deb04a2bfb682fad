#pragma once

// The C library's strtod in a "C" locale of our own (the host may have switched LC_NUMERIC to
// a comma decimal point), through the platform's locale-taking variant.
double readNumberInCLocale(const char* text);
