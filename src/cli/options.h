#ifndef SEQMETER_CLI_OPTIONS_H
#define SEQMETER_CLI_OPTIONS_H

#include "common/settings.h"

// Fills settings from the argument words, the program name first. Returns only
// when every check passed; otherwise prints the usage text, the illegal-option
// line or an error, and ends the process with status -1.
void ParseOptions(int argc, const char* const argv[], RunSettings& settings);

// The usage text, as printed to standard output.
extern const char kUsageText[];

#endif
