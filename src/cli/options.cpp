/*
 * Turns seqmeter's argument words into RunSettings. Help is answered first, since its command line
 * is shorter than the least word count; then one pass stores the values as they come, so a
 * repeated option keeps its last value. The frame numbers are checked once the pass is over, which
 * lets the options stand in any order.
 */
#include "cli/options.h"

#include <cstdio>
#include <string>

#include "cli/help.h"
#include "common/decimal.h"

namespace {

// Fewer words than this, the program name included, print the usage text.
constexpr int kMinWordCount = 9;

// IsClassicMessage compares these texts whole, newline included: one reworded here alone would
// print its newline as a literal \n.
void CheckSettings(const RunSettings& settings)
{
    if (settings.nStart < 0)
        ErrorExit("nStart must be non-negative!\n");
    if (settings.nEnd < settings.nStart && !RunsToLastFrame(settings))
        ErrorExit("nEnd must not be less than nStart!\n");
    if (settings.nStartRec < 0)
        ErrorExit("nStartRec must be non-negative!\n");
}

}  // namespace

void ParseOptions(int argc, const char* const argv[], RunSettings& settings)
{
    AnswerSeqmeterHelp(argc, argv);
    // Nine words are the program name and four options with their values; which four is not
    // checked.
    if (argc < kMinWordCount) {
        std::fputs(kUsageText, stdout);
        ExitProcess(-1);
    }
    // The program name is examined like any other word.
    for (int i = 0; i < argc; ++i) {
        const char* word = argv[i];
        if (word[0] != '-')
            continue;
        // The second character alone decides, and a lone "-" gives NUL, which is illegal as well.
        const char letter = word[1];
        // The letter is judged before its value is looked for, so an unknown last word is reported
        // as illegal, not as lacking a value.
        switch (letter) {
        case 'a': case 'b': case 'd': case 's': case 'r': case 'o': case 'l': case 'f': case 'j': case 'm': case 't':
        case 'F': case 'p': case 'D': case 'V': case 'Z': case 'g':
            break;
        default:
            std::fflush(stdout);
            std::fprintf(stderr, "Illegal option: %c\n", letter);
            ExitProcess(-1);
        }
        if (i + 1 >= argc)
            ErrorExit(std::string("Option -") + letter + " needs a value");
        const char* value = argv[++i];
        // Keep these cases in step with the list above: a letter added there alone would take its
        // value and drop it.
        switch (letter) {
        case 'a': settings.nStart = DecimalValue(value); break;
        case 'b': settings.nEnd = DecimalValue(value); break;
        case 'd': settings.nStartRec = DecimalValue(value); break;
        case 's': settings.orgfile = value; break;
        case 'r': settings.recfile = value; break;
        case 'o': settings.psnrfile = value; break;
        case 'l': settings.listfile = value; break;
        case 'f': settings.format = value; break;
        case 'j': settings.reportfile = value; break;
        case 'm': settings.metrics = value; break;
        case 't': settings.threads = value; break;
        case 'F': settings.frameRate = value; break;
        case 'p': settings.peak = value; break;
        case 'D': settings.decoderThreads = value; break;
        case 'V': settings.vmafModel = value; break;
        case 'Z': settings.scaleFilter = value; break;
        case 'g': settings.recSize = value; break;
        }
    }
    CheckSettings(settings);
}
