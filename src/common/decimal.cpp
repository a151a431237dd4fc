/*
 * Converts between numbers and text in both directions. The lenient scan, ScanDecimal with
 * DecimalValue on top, ignores what follows the digits and wraps; ScanDigitsUpTo refuses both
 * cases.
 */
#include "common/decimal.h"

#include <charconv>
#include <cstdio>

namespace {

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

}  // namespace

bool ScanDecimal(const char* text, int32_t& value)
{
    while (IsSpace(*text))
        ++text;
    bool negative = false;
    if (*text == '+' || *text == '-') {
        negative = *text == '-';
        ++text;
    }
    if (!IsDigit(*text))
        return false;
    // Unsigned arithmetic wraps by definition, so overlong numbers are safe.
    uint32_t magnitude = 0;
    for (; IsDigit(*text); ++text)
        magnitude = magnitude * 10u + static_cast<uint32_t>(*text - '0');
    // Negating while still unsigned also covers -2147483648, whose magnitude does not fit an
    // int32_t. 4294967297 wraps to 1.
    value = static_cast<int32_t>(negative ? 0u - magnitude : magnitude);
    return true;
}

int32_t DecimalValue(const char* text)
{
    int32_t value = 0;
    ScanDecimal(text, value);
    return value;
}

bool ScanDigitsUpTo(const std::string& text, int64_t most, int64_t& value)
{
    // With most 100, "1005" reaches 1005 and is refused. The scan can get to 10 * most + 9, so
    // most must stay below about a tenth of INT64_MAX.
    int64_t scanned = 0;
    bool valid = !text.empty();
    for (const char c : text) {
        valid = valid && c >= '0' && c <= '9';
        // Past most the value is refused anyway: stop before it can wrap.
        if (valid && scanned <= most)
            scanned = 10 * scanned + (c - '0');
    }
    if (!valid || scanned > most)
        return false;
    value = scanned;
    return true;
}

std::string ShortestText(double value)
{
    char text[32];
    // to_chars writes no NUL; its end pointer bounds the text.
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

std::string FixedText(double value, int decimals)
{
    // The first call just measures. The extra byte takes snprintf's NUL and is then dropped: 2.5
    // with one decimal needs 3 + 1.
    const int length = std::snprintf(nullptr, 0, "%.*f", decimals, value);
    std::string text(static_cast<size_t>(length < 0 ? 0 : length) + 1, '\0');
    std::snprintf(text.data(), text.size(), "%.*f", decimals, value);
    text.pop_back();
    return text;
}
