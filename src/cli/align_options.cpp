#include "cli/align_options.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "common/settings.h"

const char kAlignUsageText[] =
    "Usage: seqmeter-align [-f WIDTHxHEIGHT[:PIXFMT]] [-w WINDOW] [-j MAP] [-t N] ORIGINAL RECONSTRUCTED\n"
    "   ORIGINAL, RECONSTRUCTED: sequence files, raw with -f or .y4m\n"
    "   WINDOW: the most originals one frame may step past the frame before (30)\n";

namespace {

// Digits alone, 1 to kMaxAlignWindow.
int64_t CheckedWindow(const std::string& text)
{
    int64_t window = 0;
    bool valid = !text.empty();
    for (const char c : text) {
        valid = valid && c >= '0' && c <= '9';
        if (valid && window <= kMaxAlignWindow)
            window = 10 * window + (c - '0');
    }
    if (!valid || window < 1 || window > kMaxAlignWindow)
        ErrorExit("Unsupported window " + text + " (a whole number from 1 to " + std::to_string(kMaxAlignWindow) +
                  ")");
    return window;
}

}  // namespace

void ParseAlignOptions(int argc, const char* const argv[], AlignSettings& settings)
{
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const char* word = argv[i];
        if (word[0] != '-' || word[1] == '\0') {
            files.emplace_back(word);
            continue;
        }
        if (std::strlen(word) != 2 || std::strchr("fwjt", word[1]) == nullptr)
            ErrorExit(std::string("Unknown option ") + word);
        if (i + 1 >= argc)
            ErrorExit(std::string("Option ") + word + " needs a value");
        const std::string value = argv[++i];
        switch (word[1]) {
        case 'f': settings.format = value; break;
        case 'w': settings.window = CheckedWindow(value); break;
        case 'j': settings.mapfile = value; break;
        case 't': settings.threads = value; break;
        }
    }
    if (files.size() != 2) {
        std::fputs(kAlignUsageText, stderr);
        ExitProcess(-1);
    }
    settings.orgfile = files[0];
    settings.recfile = files[1];
}
