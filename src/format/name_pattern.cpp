/*
 * Handles file name patterns in printf's style with at most one integer conversion: parses them,
 * writes the name for a frame number, and finds the numbers a given name stands for.
 * ParseNamePattern splits a pattern into head, conversion and tail, which the other two functions
 * work from. The way back reads the number loosely, then accepts it only if FormatName writes the
 * very same name, so a change to the formatting carries over to the matching.
 */
#include "format/name_pattern.h"

#include <cstring>
#include <string_view>

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Reads the digits at text[i], advancing i; false when they exceed the limit.
bool ReadFieldWidth(const std::string& text, size_t& i, int& value)
{
    // No digits read as 0, so "%.d" has a precision of 0, as in printf. The limit is tested after
    // each digit, before the value can grow far.
    value = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > kMaxFieldWidth)
            return false;
    }
    return true;
}

// Parses the conversion after the "%" at text[i]; i ends past it.
bool ParseConversion(const std::string& text, size_t& i, NamePattern& parsed)
{
    // Flags may come in any order and repeat. Leading zeros are taken here, so "%04d" sets zeroPad
    // and leaves 4 as the width.
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '-')
            parsed.leftAlign = true;
        else if (c == '+')
            parsed.plusSign = true;
        else if (c == ' ')
            parsed.spaceSign = true;
        else if (c == '0')
            parsed.zeroPad = true;
        else if (c == '#')
            parsed.alternate = true;
        else
            break;
    }
    if (!ReadFieldWidth(text, i, parsed.width))
        return false;
    // Without a point the precision keeps its default; FormatName takes a negative one as none
    // given.
    if (i < text.size() && text[i] == '.') {
        ++i;
        if (!ReadFieldWidth(text, i, parsed.precision))
            return false;
    }
    // A pattern that ends within its conversion, such as "img%05", is refused here. So are length
    // modifiers, as in "%ld".
    if (i >= text.size() || std::strchr("diuoxX", text[i]) == nullptr)
        return false;
    parsed.conversion = text[i++];
    parsed.hasConversion = true;
    return true;
}

std::string Digits(uint64_t magnitude, unsigned base, bool upperCase)
{
    const char* symbols = upperCase ? "0123456789ABCDEF" : "0123456789abcdef";
    // Room enough for 64 bits in base 8, the smallest base used, which take 22 digits.
    char reversed[24];
    int length = 0;
    // The body runs at least once, so 0 gives "0". Digits come out lowest first and are turned
    // round below.
    do {
        reversed[length++] = symbols[magnitude % base];
        magnitude /= base;
    } while (magnitude != 0);
    std::string digits;
    while (length > 0)
        digits += reversed[--length];
    return digits;
}

}  // namespace

bool ParseNamePattern(const std::string& pattern, NamePattern& parsed)
{
    parsed = NamePattern{};
    for (size_t i = 0; i < pattern.size();) {
        // Literal text goes to the head until a conversion has been read, and to the tail after
        // it. "a%%b%03d.png" gives the head "a%b", a width of 3 and the tail ".png".
        std::string& literal = parsed.hasConversion ? parsed.tail : parsed.head;
        if (pattern[i] != '%') {
            literal += pattern[i++];
            continue;
        }
        ++i;
        if (i < pattern.size() && pattern[i] == '%') {
            literal += '%';
            ++i;
            continue;
        }
        // A second conversion is refused, since a name carries one number. On failure parsed is
        // left partly filled.
        if (parsed.hasConversion || !ParseConversion(pattern, i, parsed))
            return false;
    }
    return true;
}

std::string FormatName(const NamePattern& pattern, int64_t frameNumber)
{
    if (!pattern.hasConversion)
        return pattern.head + pattern.tail;

    const char conversion = pattern.conversion;
    const bool isSigned = conversion == 'd' || conversion == 'i';
    std::string sign;
    uint64_t magnitude;
    if (isSigned) {
        // Negating as unsigned also works for the lowest int64_t, whose positive counterpart
        // doesn't fit in the signed type.
        magnitude = frameNumber < 0 ? 0 - static_cast<uint64_t>(frameNumber)
                                    : static_cast<uint64_t>(frameNumber);
        if (frameNumber < 0)
            sign = "-";
        else if (pattern.plusSign)
            sign = "+";
        else if (pattern.spaceSign)
            sign = " ";
    } else {
        // The unsigned conversions keep the low 32 bits, as printf does with a 32-bit unsigned
        // int: -1 is written as 4294967295, or ffffffff in hexadecimal.
        magnitude = static_cast<uint32_t>(frameNumber);
    }

    const unsigned base = conversion == 'o' ? 8 : (conversion == 'x' || conversion == 'X') ? 16 : 10;
    // A precision of 0 prints no digits for the value 0.
    std::string digits = (pattern.precision == 0 && magnitude == 0)
                             ? std::string()
                             : Digits(magnitude, base, conversion == 'X');
    // The precision is a least number of digits: 5 at precision 3 becomes "005".
    if (pattern.precision > 0 && digits.size() < static_cast<size_t>(pattern.precision))
        digits.insert(0, static_cast<size_t>(pattern.precision) - digits.size(), '0');

    // Runs after the precision's zeros, so a number that already starts with 0 gets no other. It
    // also gives "0" where precision 0 left no digits.
    if (pattern.alternate && conversion == 'o' && (digits.empty() || digits[0] != '0'))
        digits.insert(0, 1, '0');
    std::string_view prefix;
    if (pattern.alternate && magnitude != 0 && (conversion == 'x' || conversion == 'X'))
        prefix = conversion == 'x' ? "0x" : "0X";

    std::string field = sign;
    field += prefix;
    field += digits;
    const size_t width = static_cast<size_t>(pattern.width);
    // The width is a minimum, and longer fields aren't cut. Zeros go between sign or prefix and
    // digits: -5 under "%04d" is "-005", and 31 under "%#06x" is "0x001f". Left alignment or a
    // given precision turns zero padding off.
    if (field.size() < width) {
        const size_t padding = width - field.size();
        if (pattern.leftAlign)
            field.append(padding, ' ');
        else if (pattern.zeroPad && pattern.precision < 0)
            field.insert(sign.size() + prefix.size(), padding, '0');
        else
            field.insert(0, padding, ' ');
    }
    return pattern.head + field + pattern.tail;
}

bool FrameNumbersOfName(const NamePattern& pattern, const std::string& name, int64_t numbers[2], int& count)
{
    count = 0;
    const size_t fixed = pattern.head.size() + pattern.tail.size();
    // The length is compared first, so that head and tail can't overlap in the name and the
    // subtraction below can't wrap.
    if (!pattern.hasConversion || name.size() < fixed || name.compare(0, pattern.head.size(), pattern.head) != 0 ||
        name.compare(name.size() - pattern.tail.size(), pattern.tail.size(), pattern.tail) != 0)
        return false;
    const std::string field = name.substr(pattern.head.size(), name.size() - fixed);
    // The field's padding, sign and prefix are skipped here; formatting the
    // number found decides whether the field is exactly what the pattern writes.
    size_t at = field.find_first_not_of(' ');
    // An empty or blank field goes on as the number 0, which is right for a pattern such as "%.0d"
    // that writes no digits for 0.
    if (at == std::string::npos)
        at = field.size();
    bool negative = false;
    if (at < field.size() && (field[at] == '-' || field[at] == '+')) {
        negative = field[at] == '-';
        ++at;
    }
    const char conversion = pattern.conversion;
    const unsigned base = conversion == 'o' ? 8 : (conversion == 'x' || conversion == 'X') ? 16 : 10;
    if (base == 16 && field.compare(at, 2, conversion == 'x' ? "0x" : "0X") == 0)
        at += 2;
    uint64_t magnitude = 0;
    // Stops at a space, where the padding of a left-aligned field begins.
    for (; at < field.size() && field[at] != ' '; ++at) {
        const char c = field[at];
        const int digit = c >= '0' && c <= '9' ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : 99;
        // 99 is above any base, so it marks a character that is no digit. The magnitude is tested
        // before it is multiplied and stays below 2^45, well within 64 bits.
        if (digit >= static_cast<int>(base) || magnitude > (uint64_t{1} << 40))
            return false;
        magnitude = magnitude * base + static_cast<unsigned>(digit);
    }
    const int64_t number = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
    // Turns down what was read too loosely: "img5.png" under "img%03d.png" reads as 5, but 5 is
    // written "img005.png".
    if (FormatName(pattern, number) != name)
        return false;
    numbers[count++] = number;
    const bool isSigned = conversion == 'd' || conversion == 'i';
    // An unsigned conversion writes a number and the one 2^32 below it alike, so 4294967295 may
    // also stand for -1. Both are reported, which is why numbers has room for two.
    if (!isSigned && number > 0)
        numbers[count++] = number - (int64_t{1} << 32);
    return true;
}

NamePattern PlainName(const std::string& name)
{
    // The name is kept whole as the head, so a % in it is plain text.
    NamePattern plain;
    plain.head = name;
    return plain;
}
