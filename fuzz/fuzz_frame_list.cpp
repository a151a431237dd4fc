// Fuzzes the frame-number list reader: the input is the list file, and the
// numbers it yields position by position must match a plain model of the
// reading rules.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "input/frame_list.h"

namespace {

// One read takes up to and including the next line break, at most 255
// characters; the scan sees the read as a C string, so a NUL ends it.
std::vector<std::optional<int32_t>> ModelList(const std::string& list, size_t positions)
{
    std::vector<std::optional<int32_t>> numbers;
    size_t start = 0;
    for (size_t position = 0; position < positions; ++position) {
        if (start >= list.size()) {
            numbers.push_back(std::nullopt);
            continue;
        }
        size_t end = start;
        while (end < list.size() && end - start < 255 && (end == start || list[end - 1] != '\n'))
            ++end;
        std::string text = list.substr(start, end - start);
        start = end;
        text = text.substr(0, text.find('\0'));

        size_t i = text.find_first_not_of(" \t\n\v\f\r");
        if (i == std::string::npos) {
            numbers.push_back(std::nullopt);
            continue;
        }
        int64_t sign = 1;
        if (text[i] == '+' || text[i] == '-')
            sign = text[i++] == '-' ? -1 : 1;
        if (i >= text.size() || text[i] < '0' || text[i] > '9') {
            numbers.push_back(std::nullopt);
            continue;
        }
        int64_t value = 0;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
            value = (value * 10 + (text[i] - '0')) % 4294967296;
        value = (sign * value + 4294967296) % 4294967296;
        numbers.push_back(static_cast<int32_t>(static_cast<uint32_t>(value)));
    }
    return numbers;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;  // fmemopen needs at least one byte
    std::string list(reinterpret_cast<const char*>(data), size);
    const size_t positions = size + 2;  // past the end of the list too
    const std::vector<std::optional<int32_t>> expected = ModelList(list, positions);

    FILE* file = fmemopen(list.data(), list.size(), "r");
    if (file == nullptr)
        std::abort();
    for (size_t position = 0; position < positions; ++position) {
        int32_t number = 0x5eed;
        const bool found = ReadListNumber(file, "list", number);
        if (found != expected[position].has_value() || (found && number != *expected[position]))
            std::abort();
    }
    std::fclose(file);
    return 0;
}
