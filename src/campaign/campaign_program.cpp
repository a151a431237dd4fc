#include "campaign/campaign_program.h"

#include "run/run_checks.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "campaign/campaign_encode.h"
#include "campaign/campaign_job.h"
#include "campaign/campaign_page.h"
#include "campaign/encode_inputs.h"
#include "campaign/encode_job.h"
#include "campaign/campaign_run.h"
#include "campaign/campaign_table.h"
#include "campaign/manifest.h"
#include "cli/bd_options.h"
#include "cli/quality_words.h"
#include "common/decimal.h"
#include "common/settings.h"
#include "format/metrics.h"

namespace {

const char kUsage[] =
    "Usage: seqmeter-campaign run [-m METRICS] [-t N] [-J JOBS] [-e local|slurm] [-S SBATCH_OPTIONS] MANIFEST OUT\n"
    "       seqmeter-campaign job [-m METRICS] [-t N] MANIFEST OUT INDEX\n"
    "       seqmeter-campaign jobs MANIFEST\n"
    "       seqmeter-campaign encode [-m METRICS] [-t N] [-T N] [-J JOBS] [-e local|slurm] [-S SBATCH_OPTIONS] [-a ANCHOR]\n"
    "                                SEQUENCES CONFIGS OUT\n"
    "       seqmeter-campaign encode-job [-T N] SEQUENCES CONFIGS OUT INDEX\n"
    "       seqmeter-campaign page [-a ANCHOR] [-M METHODS] OUT\n"
    "       seqmeter-campaign table [-a ANCHOR] [-m METRIC] [-c COLUMNS] [-M METHODS] [-u db] [-s STATISTIC] OUT\n";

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
    "  seqmeter-campaign job [-m M] [-t N] MANIFEST OUT INDEX   one sequence's job, for any engine\n"
    "  seqmeter-campaign jobs MANIFEST                          how many jobs there are\n"
    "  seqmeter-campaign encode [options] SEQUENCES CONFIGS OUT   encode the test set, measure, tabulate (resumable)\n"
    "    -m, -V, -t, -J, -e, -S   as run's\n"
    "    -T threads    the encoders' threads: {threads} in their commands (1)\n"
    "    -a anchor     the table's anchor (the configurations file's first)\n"
    "  seqmeter-campaign encode-job [-T N] SEQUENCES CONFIGS OUT INDEX   one encode's job, for any engine\n"
    "  seqmeter-campaign page [-a anchor] [-M methods] OUT   OUT/index.html: the table, curves and frames, offline\n"
    "  seqmeter-campaign table [options] OUT   BD-rates against the anchor: OUT/table.csv and .json, the test\n"
    "                                          conditions' ctc.csv and table.xlsx, summary.md\n"
    "    -a anchor     the anchor config (the manifest's first)\n"
    "    -m metric     psnr, ssim or msssim (every one measured)\n"
    "    -c columns    a comma list of y, u, v, all, yuv611 (every one measured)\n"
    "    -M methods    as seqmeter-bd's -M (pchip)\n"
    "    -u db         SSIM-like qualities in decibels\n"
    "    -s statistic  mean (the default), min, max, or global for psnr\n"
    "\n"
    "  MANIFEST: a CSV file, one encode a row: sequence, config, original, encode [, rate, format, fps, category, frames,\n"
    "  point, testcfg, method, preset, enc_time, dec_time].\n"
    "  SEQUENCES: a CSV file, one sequence a row: sequence, original [, format, fps, category, frames].\n"
    "  CONFIGS: a CSV file, one configuration a row: config, encoder, points [, extension, decoder]; the commands'\n"
    "  placeholders: {original} {output} {point} {width} {height} {fps} {fps_float} {frames} {depth} {pixfmt}\n"
    "  {threads} {sequence} {config}, and {input} in a decoder's. They run without a shell.\n"
    "Manual: man seqmeter-campaign.\n";

[[noreturn]] void Usage()
{
    std::fputs(kUsage, stderr);
    ExitProcess(-1);
}

struct Words {
    std::vector<std::pair<char, std::string>> options;
    std::vector<std::string> operands;
};

Words SplitWords(int argc, const char* const argv[], int first, const std::string& letters)
{
    Words words;
    for (int i = first; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "-h" || word == "--help") {
            std::fputs(kHelp, stdout);
            ExitProcess(0);
        }
        if (word.size() == 2 && word[0] == '-' && word[1] != '-') {
            if (letters.find(word[1]) == std::string::npos)
                ErrorExit("Unknown option " + word);
            if (i + 1 >= argc)
                ErrorExit("Option " + word + " needs a value");
            words.options.emplace_back(word[1], argv[++i]);
            continue;
        }
        words.operands.push_back(word);
    }
    return words;
}

int CheckedCount(const std::string& text, const char* what)
{
    int64_t value = 0;
    if (!ScanDigitsUpTo(text, 4096, value) || value < 1)
        ErrorExit(std::string("Unsupported ") + what + " " + text);
    return static_cast<int>(value);
}

std::string CheckedMetrics(const std::string& text)
{
    std::vector<Metric> metrics;
    std::string why;
    if (!ParseMetrics(text, metrics, why))
        ErrorExit("Unsupported metrics " + text + ": " + why);
    return text;
}

// libvmaf's module and models, checked before any job starts.
void CheckedVmafModel(const std::string& metricsText, const std::string& model)
{
    std::vector<Metric> metrics;
    std::string why;
    ParseMetrics(metricsText, metrics, why);
    CheckedLibraryMeter(metrics, model);
}

// -c's comma list, each column once.
std::vector<std::string> CheckedColumns(const std::string& text)
{
    std::vector<std::string> columns;
    std::istringstream list(text + ",");
    for (std::string column; std::getline(list, column, ',');) {
        CheckColumnWord(column);
        if (std::find(columns.begin(), columns.end(), column) == columns.end())
            columns.push_back(column);
    }
    return columns;
}

}  // namespace

void RunCampaignProgram(int argc, const char* const argv[])
{
    KeepStandardStreamsOpen();
    if (argc < 2)
        Usage();
    const std::string command = argv[1];
    if (command == "-h" || command == "--help") {
        std::fputs(kHelp, stdout);
        ExitProcess(0);
    }
    if (command == "--version") {
        std::printf("seqmeter-campaign %s\n", SEQMETER_VERSION);
        ExitProcess(0);
    }
    if (command == "run" || command == "job") {
        const Words words = SplitWords(argc, argv, 2, command == "run" ? "mtJeSV" : "mtV");
        CampaignRunSettings settings;
        for (const auto& [letter, value] : words.options) {
            switch (letter) {
            case 'm': settings.metrics = CheckedMetrics(value); break;
            case 't': settings.threads = CheckedCount(value, "thread count"); break;
            case 'J': settings.jobs = CheckedCount(value, "job count"); break;
            case 'e':
                if (value != "local" && value != "slurm")
                    ErrorExit("Unsupported engine " + value + " (local or slurm)");
                settings.engine = value;
                break;
            case 'S': settings.sbatchOptions = value; break;
            case 'V': settings.vmafModel = value; break;
            }
        }
        CheckedVmafModel(settings.metrics, settings.vmafModel);
        if (words.operands.size() != (command == "run" ? 2u : 3u))
            Usage();
        settings.manifest = words.operands[0];
        settings.out = words.operands[1];
        if (command == "run") {
            RunCampaign(settings);
            return;
        }
        const Manifest manifest = ReadManifest(settings.manifest);
        int64_t index = 0;
        if (!ScanDigitsUpTo(words.operands[2], INT32_MAX, index) ||
            static_cast<size_t>(index) >= manifest.sequences.size())
            ErrorExit("Unsupported job index " + words.operands[2] + " (0 to " +
                      std::to_string(manifest.sequences.size() - 1) + ")");
        WriteManifestCopy(settings.manifest, settings.out);
        RunSequenceJob(manifest, settings.out, static_cast<size_t>(index), settings.threads, settings.metrics,
                       settings.vmafModel);
        return;
    }
    if (command == "encode" || command == "encode-job") {
        const bool job = command == "encode-job";
        const Words words = SplitWords(argc, argv, 2, job ? "T" : "mtTJeSVa");
        CampaignEncodeSettings settings;
        for (const auto& [letter, value] : words.options) {
            switch (letter) {
            case 'm': settings.run.metrics = CheckedMetrics(value); break;
            case 't': settings.run.threads = CheckedCount(value, "thread count"); break;
            case 'T': settings.encoderThreads = CheckedCount(value, "encoder thread count"); break;
            case 'J': settings.run.jobs = CheckedCount(value, "job count"); break;
            case 'e':
                if (value != "local" && value != "slurm")
                    ErrorExit("Unsupported engine " + value + " (local or slurm)");
                settings.run.engine = value;
                break;
            case 'S': settings.run.sbatchOptions = value; break;
            case 'V': settings.run.vmafModel = value; break;
            case 'a': settings.anchor = value; break;
            }
        }
        if (words.operands.size() != (job ? 4u : 3u))
            Usage();
        settings.sequences = words.operands[0];
        settings.configs = words.operands[1];
        settings.run.out = words.operands[2];
        if (!job) {
            CheckedVmafModel(settings.run.metrics, settings.run.vmafModel);
            RunEncodeCampaign(settings);
            return;
        }
        int64_t index = 0;
        const bool numbered = ScanDigitsUpTo(words.operands[3], INT32_MAX, index);
        const EncodeInputs inputs = ReadEncodeInputs(settings.sequences, settings.configs,
                                                     numbered ? std::optional<size_t>(index) : std::nullopt);
        if (!numbered || static_cast<size_t>(index) >= inputs.encodes.size())
            ErrorExit("Unsupported job index " + words.operands[3] + " (0 to " +
                      std::to_string(inputs.encodes.size() - 1) + ")");
        RunEncodeJob(inputs, settings.run.out, static_cast<size_t>(index), settings.encoderThreads);
        return;
    }
    if (command == "jobs") {
        const Words words = SplitWords(argc, argv, 2, "");
        if (words.operands.size() != 1)
            Usage();
        std::printf("%zu\n", ReadManifest(words.operands[0]).sequences.size());
        return;
    }
    if (command == "page") {
        const Words words = SplitWords(argc, argv, 2, "aM");
        PageSettings settings;
        for (const auto& [letter, value] : words.options) {
            if (letter == 'a')
                settings.anchor = value;
            if (letter == 'M')
                settings.methods = CheckedMethods(value);
        }
        if (words.operands.size() != 1)
            Usage();
        settings.out = words.operands[0];
        RunCampaignPage(settings);
        return;
    }
    if (command == "table") {
        const Words words = SplitWords(argc, argv, 2, "amcMus");
        TableSettings settings;
        for (const auto& [letter, value] : words.options) {
            switch (letter) {
            case 'a': settings.anchor = value; break;
            case 'm':
                CheckMetricWord(value);
                settings.metric = value;
                break;
            case 'c': settings.columns = CheckedColumns(value); break;
            case 'M': settings.methods = CheckedMethods(value); break;
            case 'u':
                CheckUnitWord(value);
                settings.decibels = true;
                break;
            case 's':
                CheckStatisticWord(value);
                settings.statistic = value;
                break;
            }
        }
        if (words.operands.size() != 1)
            Usage();
        settings.out = words.operands[0];
        RunCampaignTable(settings);
        return;
    }
    Usage();
}
