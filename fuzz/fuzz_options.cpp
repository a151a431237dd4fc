// Fuzzes the option scan and its integer conversion. The input is split at
// NUL bytes into argument words; the process-ending paths throw in this build.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/options.h"
#include "common/decimal.h"

namespace {

// The conversion rule written out independently: 64-bit accumulation, reduced
// modulo 2^32 at the end.
bool ModelDecimal(const char* text, int32_t& value)
{
    size_t i = 0;
    while (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))
        ++i;
    const bool negative = text[i] == '-';
    if (text[i] == '-' || text[i] == '+')
        ++i;
    if (text[i] < '0' || text[i] > '9')
        return false;
    uint64_t magnitude = 0;
    for (; text[i] >= '0' && text[i] <= '9'; ++i)
        magnitude = (magnitude * 10 + static_cast<uint64_t>(text[i] - '0')) % 4294967296u;
    const uint64_t wrapped = negative ? (4294967296u - magnitude) % 4294967296u : magnitude;
    value = static_cast<int32_t>(static_cast<uint32_t>(wrapped));
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The usage text would flood the fuzzer's output.
    if (std::freopen("/dev/null", "w", stdout) == nullptr)
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::string> words(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0)
            words.emplace_back();
        else
            words.back() += static_cast<char>(data[i]);
    }
    for (const std::string& word : words) {
        int32_t scanned = 0x5eed;
        int32_t modelled = 0x5eed;
        if (ScanDecimal(word.c_str(), scanned) != ModelDecimal(word.c_str(), modelled) || scanned != modelled)
            std::abort();
    }

    std::vector<const char*> argv;
    for (const std::string& word : words)
        argv.push_back(word.c_str());
    argv.push_back(nullptr);
    RunSettings settings;
    try {
        ParseOptions(static_cast<int>(words.size()), argv.data(), settings);
    } catch (const ProcessExit& exit) {
        // Status 0 only for a lone --help or --version, which print and end.
        const bool answered = words.size() == 2 && (words[1] == "--help" || words[1] == "--version");
        if (exit.status != (answered ? 0 : -1))
            std::abort();
        return 0;
    }
    // Returning means every check passed; nEnd -1 runs to the last frame.
    if (words.size() < 9 || settings.nStart < 0 || (settings.nEnd < settings.nStart && !RunsToLastFrame(settings)) ||
        settings.nStartRec < 0)
        std::abort();
    return 0;
}
