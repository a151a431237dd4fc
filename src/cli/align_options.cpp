/*
 * Reads the words of seqmeter-align into its settings. The lambda given to ReadOptionWords checks
 * the window and the penalty as they come and stores the other values as they stand; the words
 * left over must be two, the original first. A refused value or count ends the run.
 */
#include "cli/align_options.h"

#include <charconv>
#include <cstdio>
#include <vector>

#include "cli/help.h"
#include "cli/option_words.h"
#include "common/decimal.h"
#include "common/settings.h"

const char kAlignUsageText[] =
    "Usage: seqmeter-align [-f WIDTHxHEIGHT[:PIXFMT]] [-w WINDOW] [-P DB] [-j MAP] [-t N] ORIGINAL RECONSTRUCTED\n"
    "   ORIGINAL, RECONSTRUCTED: sequence files, raw with -f or .y4m; RECONSTRUCTED may be a stream (-, a FIFO)\n"
    "   WINDOW: the most originals one frame may step past the frame before (30)\n"
    "   DB: the decibels a step other than +1 costs (3)\n";

namespace {

// Digits alone, 1 to kMaxAlignWindow.
int64_t CheckedWindow(const std::string& text)
{
    int64_t window = 0;
    // The scan sets the upper bound; zero is digits too, so it needs the second test.
    if (!ScanDigitsUpTo(text, kMaxAlignWindow, window) || window < 1)
        ErrorExit("Unsupported window " + text + " (a whole number from 1 to " + std::to_string(kMaxAlignWindow) +
                  ")");
    return window;
}

// A decimal number of decibels, 0 to kMaxStepPenalty.
double CheckedPenalty(const std::string& text)
{
    double penalty = -1;
    const char* end = text.data() + text.size();
    // The fixed form takes no exponent: 1e2 stops at the e, short of the end, and is refused, as
    // 3dB is.
    const auto [stop, error] = std::from_chars(text.data(), end, penalty, std::chars_format::fixed);
    // The range test is written as a negation so that nan, for which both comparisons are false,
    // is refused.
    if (text.empty() || error != std::errc() || stop != end || !(penalty >= 0 && penalty <= kMaxStepPenalty))
        ErrorExit("Unsupported penalty " + text + " (a number of decibels from 0 to 100)");
    return penalty;
}

}  // namespace

void ParseAlignOptions(int argc, const char* const argv[], AlignSettings& settings)
{
    const std::vector<std::string> files = ReadOptionWords(
        argc, argv, "seqmeter-align", kAlignHelp, "fwPjtD", [&settings](char letter, const std::string& value) {
            switch (letter) {
            case 'f': settings.format = value; break;
            case 'w': settings.window = CheckedWindow(value); break;
            case 'P': settings.penalty = CheckedPenalty(value); break;
            case 'j': settings.mapfile = value; break;
            case 't': settings.threads = value; break;
            case 'D': settings.decoderThreads = value; break;
            }
        });
    if (files.size() != 2) {
        std::fputs(kAlignUsageText, stderr);
        ExitProcess(-1);
    }
    settings.orgfile = files[0];
    settings.recfile = files[1];
}
