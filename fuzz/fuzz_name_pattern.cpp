// Fuzzes the name-pattern check and formatter: every pattern it accepts must
// format exactly as C's snprintf formats the same int.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "format/name_pattern.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    int32_t value;
    std::memcpy(&value, data, 4);
    // A command-line word holds no NUL byte.
    std::string pattern(reinterpret_cast<const char*>(data + 4), size - 4);
    pattern = pattern.substr(0, pattern.find('\0'));

    NamePattern parsed;
    if (!ParseNamePattern(pattern, parsed))
        return 0;
    const std::string formatted = FormatName(parsed, value);
    // Only a pattern the check accepted ever reaches snprintf, here as the
    // reference to compare with.
    const int length = std::snprintf(nullptr, 0, pattern.c_str(), value);
    if (length < 0)
        std::abort();
    std::string reference(static_cast<size_t>(length) + 1, '\0');
    std::snprintf(reference.data(), reference.size(), pattern.c_str(), value);
    reference.resize(static_cast<size_t>(length));
    if (formatted != reference)
        std::abort();
    return 0;
}
