/*
 * Pins how ScanDecimal and DecimalValue read a number at the start of a text: white space and one
 * sign may lead, digits end at the first other character, and the value wraps at 32 bits, so
 * 4294967297 gives 1.
 */
#include "common/decimal.h"

#include <gtest/gtest.h>

namespace {

struct DecimalCase {
    const char* text;
    bool hasDigits;
    int32_t value;  // when hasDigits
};

const DecimalCase kDecimalCases[] = {
    {"0", true, 0},
    {"42", true, 42},
    {"+7", true, 7},
    {"-3", true, -3},
    {"5x", true, 5},
    {"12 34", true, 12},
    {" \t\n\v\f\r9", true, 9},
    {"007", true, 7},
    {"2147483647", true, 2147483647},
    {"2147483648", true, INT32_MIN},
    {"-2147483648", true, INT32_MIN},
    {"4294967296", true, 0},
    {"4294967297", true, 1},
    {"-4294967295", true, 1},
    {"99999999999999999999", true, static_cast<int32_t>(1661992959u)},
    {"", false, 0},
    {"x", false, 0},
    {"-", false, 0},
    {"+", false, 0},
    {"- 5", false, 0},
    {"+-5", false, 0},
    {"--5", false, 0},
    {"   ", false, 0},
    {"\x01" "5", false, 0},
};

TEST(ScanDecimal, FollowsTheConversionRules)
{
    for (const DecimalCase& c : kDecimalCases) {
        SCOPED_TRACE(c.text);
        // No row expects 1234, so a value written for a text without digits would show.
        // DecimalValue gives 0 there instead.
        int32_t value = 1234;
        EXPECT_EQ(ScanDecimal(c.text, value), c.hasDigits);
        EXPECT_EQ(value, c.hasDigits ? c.value : 1234) << "untouched without digits";
        EXPECT_EQ(DecimalValue(c.text), c.hasDigits ? c.value : 0);
    }
}

}  // namespace
