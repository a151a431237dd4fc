/*
 * Checks how file name patterns become names and how names lead back to frame numbers. A pattern
 * is first parsed into a NamePattern, and formatting and the reverse search both work on that
 * parsed form. Formatting is compared with written-down results and with snprintf, and each number
 * found by the reverse search is formatted again to see that it gives the same name.
 */
#include "format/name_pattern.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string Format(const std::string& pattern, int64_t value)
{
    NamePattern parsed;
    // EXPECT_TRUE rather than ASSERT_TRUE, because the ASSERT macros need a function that returns
    // void.
    EXPECT_TRUE(ParseNamePattern(pattern, parsed)) << pattern;
    return FormatName(parsed, value);
}

// The value is an int, not an int64_t, because it also goes through snprintf's variable arguments,
// where d, i, u, o and x read an int-sized argument. Larger numbers need a test of their own.
struct FormatCase {
    const char* pattern;
    int value;
    const char* expected;
};

const FormatCase kFormatCases[] = {
    {"test%02d.y", 7, "test07.y"},
    {"test%02d.y", 123, "test123.y"},
    {"f%d", -4, "f-4"},
    {"f%i", 12, "f12"},
    {"%5.3d|", 7, "  007|"},
    {"%-4d|", 7, "7   |"},
    {"%+d", 7, "+7"},
    {"%+d", -7, "-7"},
    {"% d", 7, " 7"},
    {"%+ d", 7, "+7"},
    {"%05d", -42, "-0042"},
    {"%-05d|", 42, "42   |"},
    {"%08.3d", 5, "     005"},
    {"%.0d|", 0, "|"},
    {"%.d|", 0, "|"},
    {"%3.0d|", 0, "   |"},
    {"%.0d", 3, "3"},
    {"%d", INT_MIN, "-2147483648"},
    {"%u", -1, "4294967295"},
    {"%o", 8, "10"},
    {"%#o", 8, "010"},
    {"%#o", 0, "0"},
    {"%#.0o", 0, "0"},
    {"%#.3o", 8, "010"},
    {"%x", 255, "ff"},
    {"%X", 255, "FF"},
    {"%#x", 255, "0xff"},
    {"%#X", 255, "0XFF"},
    {"%#x", 0, "0"},
    {"%#08x", 255, "0x0000ff"},
    {"%#d", 5, "5"},
    {"%+u", 5, "5"},
    {"%x", -1, "ffffffff"},
    {"100%%_%d%%", 3, "100%_3%"},
    {"%%d", 3, "%d"},
    {"plain.yuv", 9, "plain.yuv"},
    {"", 9, ""},
    {"%--3d|", 1, "1  |"},
    {"%0-3d|", 1, "1  |"},
};

TEST(NamePattern, FormatsAsCPrintfDoes)
{
    for (const FormatCase& c : kFormatCases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(Format(c.pattern, c.value), c.expected);
        // Expected names must stay below 128 characters, as snprintf cuts longer text and the
        // comparison would then fail.
        char reference[128];
        std::snprintf(reference, sizeof reference, c.pattern, c.value);
        EXPECT_EQ(Format(c.pattern, c.value), reference) << "against snprintf";
    }
}

TEST(NamePattern, SignedConversionsPrintValuesBeyondInt)
{
    EXPECT_EQ(Format("r%03d", int64_t{2147483648}), "r2147483648");
    // %x keeps the low 32 bits alone: 2^32 + 255 prints as 255, which is ff.
    EXPECT_EQ(Format("r%x", int64_t{4294967296 + 255}), "rff");
}

TEST(NamePattern, WideFieldsHaveNoNameLimit)
{
    EXPECT_EQ(Format("%0300d", 1), std::string(299, '0') + "1");
    EXPECT_EQ(Format(std::string(400, 'a') + "%d", 1), std::string(400, 'a') + "1");
}

TEST(NamePattern, RefusesAllButOneIntegerConversion)
{
    const char* refused[] = {
        "%s", "%n", "%c", "%f", "%p", "%e", "%g", "%a", "%*d", "%.*d", "%d%d", "a%db%ic", "%",
        "frame%", "%5", "%-", "%ld", "%lld", "%hd", "%hhd", "%zd", "%jd", "%1$d", "%5%",
        "%4097d", "%.4097d", "%99999999999999999999d", "%'d", "%D", "%ls",
    };
    for (const char* pattern : refused) {
        NamePattern parsed;
        EXPECT_FALSE(ParseNamePattern(pattern, parsed)) << pattern;
    }
    // 4096 is the largest width accepted; 4097 is refused above, as a width and as a precision.
    NamePattern parsed;
    EXPECT_TRUE(ParseNamePattern("%4096d", parsed));
}

// Every name a pattern writes gives back its frame number; names it never
// writes give none. Each case also formats back to the name.
TEST(NamePattern, NamesGiveBackTheirFrameNumbers)
{
    struct Case {
        const char* pattern;
        const char* name;
        std::vector<int64_t> numbers;  // empty: no frame has that name
    } const cases[] = {
        {"of%03d.yuv", "of007.yuv", {7}},
        {"of%03d.yuv", "of1234.yuv", {1234}},
        {"of%03d.yuv", "of07.yuv", {}},
        {"of%03d.yuv", "of-07.yuv", {-7}},
        {"of%03d.yuv", "./of007.yuv", {}},
        {"of%03d.yuv", "of007.yuvx", {}},
        {"%d", "12", {12}},
        {"%d", "+12", {}},
        {"%+d", "+12", {12}},
        {"%5d|", "   42|", {42}},
        {"%-5d|", "42   |", {42}},
        {"%x.y", "ff.y", {255, 255 - (int64_t{1} << 32)}},
        {"%#X.y", "0XFF.y", {255, 255 - (int64_t{1} << 32)}},
        {"%o", "17", {15, 15 - (int64_t{1} << 32)}},
        {"%u", "0", {0}},
        {"%.0d", "", {0}},
        {"plain", "plain", {}},
        {"%d", "1a", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pattern << " " << c.name);
        NamePattern parsed;
        ASSERT_TRUE(ParseNamePattern(c.pattern, parsed));
        // A name can stand for two numbers, because an unsigned conversion prints the low 32 bits:
        // ff comes from 255 and from 255 - 2^32 = -4294967041. The return value tells whether
        // there was a number at all.
        int64_t numbers[2] = {};
        int count = 0;
        EXPECT_EQ(FrameNumbersOfName(parsed, c.name, numbers, count), !c.numbers.empty());
        EXPECT_EQ(std::vector<int64_t>(numbers, numbers + count), c.numbers);
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(FormatName(parsed, numbers[i]), c.name);
    }
}

}  // namespace
