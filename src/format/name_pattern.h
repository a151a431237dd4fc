#ifndef SEQMETER_FORMAT_NAME_PATTERN_H
#define SEQMETER_FORMAT_NAME_PATTERN_H

#include <cstdint>
#include <string>

// A frame-name pattern taken apart once: literal text around at most one
// integer conversion. The pattern itself is never handed to printf.
struct NamePattern {
    std::string head;  // literal text before the conversion, "%%" folded to "%"
    std::string tail;  // literal text after it
    bool hasConversion = false;
    bool leftAlign = false;   // -
    bool plusSign = false;    // +
    bool spaceSign = false;   // space
    bool zeroPad = false;     // 0
    bool alternate = false;   // #
    int width = 0;
    int precision = -1;       // -1 when none is given
    char conversion = 'd';    // d, i, u, o, x or X
};

// A name taken as it is, with no conversion in it.
NamePattern PlainName(const std::string& name);

// Widths and precisions above this name nothing that can be opened.
constexpr int kMaxFieldWidth = 4096;

// Takes a pattern apart; false when it holds anything but literal text, "%%"
// and one integer conversion with optional flags, width and precision.
bool ParseNamePattern(const std::string& pattern, NamePattern& parsed);

// The file name for one frame number, as C's printf formats an int: d and i
// print the signed value, u, o, x and X the value as an unsigned int.
std::string FormatName(const NamePattern& pattern, int64_t frameNumber);

// The frame numbers whose names the pattern writes as name, when it does:
// the number itself, and for the unsigned conversions, which print a number
// modulo 2^32, the negative number that prints the same too. False where
// no frame number gives that name, or the pattern has no conversion.
bool FrameNumbersOfName(const NamePattern& pattern, const std::string& name, int64_t numbers[2], int& count);

#endif
