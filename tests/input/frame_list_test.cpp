/*
 * Pins down how ReadListNumber turns the text of a list into numbers, one read per frame position.
 * ReadPositions serves a string as a FILE and records each read as a number or as nullopt; the
 * table-driven test compares that record with the expected one. Reads share the file's position,
 * so a result also shows where the read before it stopped.
 */
#include "input/frame_list.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// What the reader yields for each of the first positions: a number, or
// nullopt when that read holds none (the previous number stays in force).
std::vector<std::optional<int32_t>> ReadPositions(const std::string& list, size_t positions)
{
    std::string bytes = list;
    // fmemopen refuses an empty buffer.
    FILE* file = bytes.empty() ? std::fopen("/dev/null", "r") : fmemopen(bytes.data(), bytes.size(), "r");
    std::vector<std::optional<int32_t>> numbers;
    for (size_t i = 0; i < positions; ++i) {
        // A marker that would show up in the results if a read reported success without storing a
        // number.
        int32_t number = -999;
        numbers.push_back(ReadListNumber(file, "list", number) ? std::optional<int32_t>(number) : std::nullopt);
    }
    std::fclose(file);
    return numbers;
}

struct ListReadCase {
    const char* name;
    std::string list;
    std::vector<std::optional<int32_t>> expected;
};

const auto none = std::nullopt;

TEST(ReadListNumber, OneReadPerPosition)
{
    // A read takes at most 255 characters: 253 blanks and "1234" give 12 from the first read,
    // which stops after the 2, and 34 from the next. 4294967299 - 2^32 is 3.
    const ListReadCase cases[] = {
        {"numbers, then the end", "3\n7\n", {3, 7, none, none}},
        {"leading blanks and trailing text", "  12 frames\n\t-4x\n", {12, -4, none}},
        {"blank and text-only lines", "5\n\nframe 6\n6\n", {5, none, none, 6}},
        {"no final line break", "1\n2", {1, 2, none}},
        {"carriage returns", "8\r\n\r\n9\r\n", {8, none, 9}},
        {"sign must touch the digits", "- 5\n+5\n", {none, 5}},
        {"NUL ends the scanned text", std::string("\0" "5\n4\0" "7\n", 7), {none, 4, none}},
        {"wraps modulo 2^32", "4294967299\n2147483648\n", {3, INT32_MIN}},
        {"empty list", "", {none, none}},
        {"254 characters and the line break are one read", std::string(253, ' ') + "7\n8\n", {7, 8}},
        {"255 characters take the whole read; the line break is the next",
         std::string(254, ' ') + "7\n8\n", {7, none, 8}},
        {"a number split across two reads", std::string(253, ' ') + "1234\n", {12, 34}},
    };
    for (const ListReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReadPositions(c.list, c.expected.size()), c.expected);
    }
}

}  // namespace
