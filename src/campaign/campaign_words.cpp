/*
 * Holds the usage and help texts and turns the words of a command line into checked values.
 * SplitWords separates option pairs from operands without judging the values; the command's
 * handler then passes each value to the Checked function for it. These return the value in the
 * form the settings keep, or end the run with a message naming the text refused, so their callers
 * need no error path.
 */
#include "campaign/campaign_words.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "cli/quality_words.h"
#include "common/decimal.h"
#include "common/settings.h"
#include "format/metrics.h"
#include "run/position/run_checks.h"

namespace {

// This and kHelp are text only. An option works where its letter is both in the string a command
// gives SplitWords and in that command's handling of the options, so a new one has to be added in
// each of these places.
const char kUsage[] =
    "Usage: seqmeter-campaign run [-m METRICS] [-t N] [-J JOBS] [-e local|slurm] [-S SBATCH_OPTIONS] MANIFEST OUT\n"
    "       seqmeter-campaign job [-m METRICS] [-t N] MANIFEST OUT INDEX\n"
    "       seqmeter-campaign jobs MANIFEST\n"
    "       seqmeter-campaign encode [-m METRICS] [-t N] [-T N] [-J JOBS] [-e local|slurm] [-S SBATCH_OPTIONS] [-a ANCHOR]\n"
    "                                [-L LADDER [-Z FILTER]] SEQUENCES CONFIGS OUT\n"
    "       seqmeter-campaign encode-job [-T N] [-m METRICS [-t N]] SEQUENCES CONFIGS OUT INDEX\n"
    "       seqmeter-campaign page [-a ANCHOR] [-M METHODS] OUT\n"
    "       seqmeter-campaign table [-a ANCHOR] [-m METRIC] [-c COLUMNS] [-M METHODS] [-u db] [-s STATISTIC]\n"
    "                               [-W WEIGHTS] OUT\n";

const char kHelp[] =
    "seqmeter-campaign: a test set's encodes measured in one command, into one BD-rate table\n"
    "\n"
    "  seqmeter-campaign run [options] MANIFEST OUT   measure every encode (resumable)\n"
    "    -m metrics    as seqmeter's -m (psnr), libvmaf's among them\n"
    "    -V model      as seqmeter's -V: the VMAF model of -m vmaf\n"
    "    -t threads    each job measures on this many threads, its decoders one each (1)\n"
    "    -J jobs       jobs at once with -e local (one more than the CPUs divided by -t)\n"
    "    -e engine     local (the default) or slurm: one job array, watched until it ends\n"
    "    -S options    more sbatch options, split at spaces\n"
    "    -Z filter     how an encode of a rung (the manifest's rung column) is scaled up, as seqmeter's -Z (lanczos)\n"
    "  seqmeter-campaign job [-m M] [-t N] MANIFEST OUT INDEX   one sequence's job, for any engine\n"
    "  seqmeter-campaign jobs MANIFEST                          how many jobs there are\n"
    "  seqmeter-campaign encode [options] SEQUENCES CONFIGS OUT   encode the test set, measure, tabulate (resumable)\n"
    "    -m, -V, -t, -J, -e, -S, -Z   as run's\n"
    "    -T threads    the encoders' threads: {threads} in their commands (1)\n"
    "    -a anchor     the table's anchor (the configurations file's first)\n"
    "    -L ladder     encode each sequence at each rung, ratios of its size or sizes (1,1.5,2 or 1920x1080,1280x720),\n"
    "                  each original scaled down once with -Z's filter; the table's BD-rates are of convex hulls\n"
    "  seqmeter-campaign encode-job [-T N] SEQUENCES CONFIGS OUT INDEX   one encode's job, for any engine\n"
    "    -m, -V, -t    measure its encode once it is made, as encode does\n"
    "  seqmeter-campaign page [-a anchor] [-M methods] OUT   OUT/index.html: the table, curves and frames, offline\n"
    "  seqmeter-campaign table [options] OUT   BD-rates against the anchor: OUT/table.csv and .json, the test\n"
    "                                          conditions' ctc.csv and table.xlsx, summary.md\n"
    "    -a anchor     the anchor config (the manifest's first)\n"
    "    -m metric     psnr, ssim or msssim (every one measured)\n"
    "    -c columns    a comma list of y, u, v, all, yuv611 (every one measured); yuv: PSNR YUV of -W's weights\n"
    "    -M methods    as seqmeter-bd's -M (pchip)\n"
    "    -u db         SSIM-like qualities in decibels\n"
    "    -s statistic  mean (the default), min, max, or global for psnr\n"
    "    -W weights    of PSNR YUV, wAverage and APSNR YUV: awcy, 6:1:1 each (the default); avm, AVM's CTCv5 to\n"
    "                  v7.1: 14:1:1, 23:1:1 and 4:1:1; or Y:U:V for all three\n"
    "\n"
    "  MANIFEST: a CSV file, one encode a row: sequence, config, original, encode [, rate, format, fps, category, frames,\n"
    "  point, testcfg, method, preset, enc_time, dec_time].\n"
    "  SEQUENCES: a CSV file, one sequence a row: sequence, original [, format, fps, category, frames].\n"
    "  CONFIGS: a CSV file, one configuration a row: config, encoder, points [, extension, decoder, testcfg, method,\n"
    "  preset]; the commands' placeholders: {original} {output} {point} {width} {height} {fps} {fps_float} {frames}\n"
    "  {depth} {pixfmt} {threads} {sequence} {config}, and {input} in a decoder's. They run without a shell.\n"
    "Manual: man seqmeter-campaign.\n";

}  // namespace

void CampaignUsage()
{
    // Standard error is used because this answers a mistake; help that was asked for goes to
    // standard output with status 0.
    std::fputs(kUsage, stderr);
    ExitProcess(-1);
}

void CampaignHelp()
{
    std::fputs(kHelp, stdout);
    ExitProcess(0);
}

// Options and operands may be mixed in any order. Options keep the order they came in, repeats
// included, so a caller that assigns them one by one ends with the last.
CommandWords SplitWords(int argc, const char* const argv[], int first, const std::string& letters)
{
    CommandWords words;
    for (int i = first; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "-h" || word == "--help")
            CampaignHelp();
        // Just a dash and one other character make an option. A lone dash, a double dash and
        // longer words such as -t4 or --threads count as operands, which the commands' operand
        // counts then usually turn into the usage.
        if (word.size() == 2 && word[0] == '-' && word[1] != '-') {
            if (letters.find(word[1]) == std::string::npos)
                ErrorExit("Unknown option " + word);
            if (i + 1 >= argc)
                ErrorExit("Option " + word + " needs a value");
            // The next word is taken as the value whatever it looks like, and i moves past it: in
            // -a -h the -h is the anchor's name and prints no help.
            words.options.emplace_back(word[1], argv[++i]);
            continue;
        }
        words.operands.push_back(word);
    }
    return words;
}

// what names the count in the message, such as "thread count".
int CheckedCount(const std::string& text, const char* what)
{
    int64_t value = 0;
    // Accepts 1 to 4096: 0 scans but is refused by the second test, and 4097 is past the scan's
    // limit. The bound also makes the cast to int lossless.
    if (!ScanDigitsUpTo(text, 4096, value) || value < 1)
        ErrorExit(std::string("Unsupported ") + what + " " + text);
    return static_cast<int>(value);
}

std::string CheckedMetrics(const std::string& text)
{
    // The parsed list is dropped: the settings carry the text, which local jobs are handed again
    // as their own -m.
    std::vector<Metric> metrics;
    std::string why;
    if (!ParseMetrics(text, metrics, why))
        ErrorExit("Unsupported metrics " + text + ": " + why);
    return text;
}

std::string CheckedEngine(const std::string& text)
{
    // The match is exact, so Local or an empty word is refused.
    if (text != "local" && text != "slurm")
        ErrorExit("Unsupported engine " + text + " (local or slurm)");
    return text;
}

std::vector<std::string> CheckedColumns(const std::string& text)
{
    std::vector<std::string> columns;
    // The added comma lets an empty last item be seen: "y," becomes "y,," and gives y and an empty
    // word, which CheckColumnWord then judges, where getline alone would stop after y.
    std::istringstream list(text + ",");
    for (std::string column; std::getline(list, column, ',');) {
        CheckColumnWord(column);
        // A repeat is dropped and the first place kept: y,u,y gives y and u.
        if (std::find(columns.begin(), columns.end(), column) == columns.end())
            columns.push_back(column);
    }
    return columns;
}

void CheckedVmafModel(const std::string& metricsText, const std::string& model)
{
    std::vector<Metric> metrics;
    std::string why;
    // The result is not looked at, because a text given with -m has been through CheckedMetrics by
    // now. The parse only rebuilds the list that CheckedLibraryMeter needs.
    ParseMetrics(metricsText, metrics, why);
    CheckedLibraryMeter(metrics, model);
}
