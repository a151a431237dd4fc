#ifndef SEQMETER_COMMON_DECIMAL_H
#define SEQMETER_COMMON_DECIMAL_H

#include <cstdint>
#include <string>

// Scans one decimal integer at the start of a NUL-terminated text: leading
// white space, one optional sign directly before the digits, then digits up to
// the first other character. The value wraps modulo 2^32 like a 32-bit
// accumulator would. Returns false, leaving value untouched, when no digit
// follows.
bool ScanDecimal(const char* text, int32_t& value);

// Reads a text of digits alone (no sign, no space, nothing after them) whose
// value is at most most; false for anything else.
bool ScanDigitsUpTo(const std::string& text, int64_t most, int64_t& value);

// The integer value of an option word: the scanned number, or 0 without digits.
int32_t DecimalValue(const char* text);

// The shortest text that reads back as the same double.
std::string ShortestText(double value);

// A double in C's %.*f form, however long the number: "%.4f" of 1e307
// has over 300 digits.
std::string FixedText(double value, int decimals);

#endif
