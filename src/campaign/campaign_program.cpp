/*
 * Turns seqmeter-campaign's command line into a call of the code that does the work.
 * RunCampaignProgram finds the command by its name and hands its handler the whole argv; the
 * handler splits the words from the third on, allowing its own option letters, turns them into a
 * settings struct and passes that on. Values are checked while the settings are filled, and the
 * number of operands before the first operand is read. What depends on two options at once, such
 * as a VMAF model and the metrics, is checked after the loop over the options, because they may
 * come in either order.
 */
#include "campaign/campaign_program.h"

#include <climits>
#include <cstdio>
#include <optional>
#include <string>

#include "campaign/campaign_encode.h"
#include "campaign/campaign_run.h"
#include "campaign/campaign_table.h"
#include "campaign/campaign_words.h"
#include "campaign/encode/encode_inputs.h"
#include "campaign/encode/encode_job.h"
#include "campaign/files/manifest.h"
#include "campaign/files/out_layout.h"
#include "campaign/measure/measuring.h"
#include "campaign/measure/sequence_job.h"
#include "campaign/page/campaign_page.h"
#include "cli/bd_options.h"
#include "cli/quality_words.h"
#include "common/decimal.h"
#include "common/settings.h"
#include "run/position/run_checks.h"

namespace {

// Run's settings and job's: -m -t -J -e -S -V, then MANIFEST OUT.
CampaignRunSettings RunSettingsOf(const CommandWords& words, size_t operands)
{
    CampaignRunSettings settings;
    // SplitWords has already refused letters the command does not take, so the job command never
    // gets to J, e or S here. An option given twice keeps its last value.
    for (const auto& [letter, value] : words.options) {
        switch (letter) {
        case 'm': settings.metrics = CheckedMetrics(value); break;
        case 't': settings.threads = CheckedCount(value, "thread count"); break;
        case 'J': settings.jobs = CheckedCount(value, "job count"); break;
        case 'e': settings.engine = CheckedEngine(value); break;
        case 'S': settings.sbatchOptions = value; break;
        case 'V': settings.vmafModel = value; break;
        case 'Z': settings.scaleFilter = CheckedScaleFilter(value).value_or("lanczos"); break;
        }
    }
    // The model is judged against the metrics, so this waits until both -m and -V have been read.
    CheckedVmafModel(settings.metrics, settings.vmafModel);
    // operands is 2 for run and 3 for job, whose third, the index, JobCommand reads itself. The
    // exact count makes the indexing below valid.
    if (words.operands.size() != operands)
        CampaignUsage();
    settings.manifest = words.operands[0];
    settings.out = words.operands[1];
    return settings;
}

void RunCommand(int argc, const char* const argv[])
{
    RunCampaign(RunSettingsOf(SplitWords(argc, argv, 2, "mtJeSVZ"), 2));
}

// A job index among count, as the engines give it.
size_t CheckedJobIndex(const std::string& text, size_t count)
{
    // The text must be digits that fit INT32_MAX, and below count: with 5 jobs, 0 to 4 pass and 5
    // ends the run.
    int64_t index = 0;
    if (!ScanDigitsUpTo(text, INT32_MAX, index) || static_cast<size_t>(index) >= count)
        ErrorExit("Unsupported job index " + text + " (0 to " + std::to_string(count - 1) + ")");
    return static_cast<size_t>(index);
}

void JobCommand(int argc, const char* const argv[])
{
    const CommandWords words = SplitWords(argc, argv, 2, "mtVZ");
    const CampaignRunSettings settings = RunSettingsOf(words, 3);
    const Manifest manifest = ReadManifest(settings.manifest);
    // The index is checked against the manifest before the manifest's copy is written, so a wrong
    // one ends the job ahead of that write.
    const size_t index = CheckedJobIndex(words.operands[2], manifest.sequences.size());
    const OutLayout layout(settings.out);
    WriteManifestCopy(settings.manifest, layout);
    RunSequenceJob(manifest, layout, index, settings.threads, settings.metrics, settings.vmafModel, std::nullopt,
                   settings.scaleFilter);
}

// Encode's settings and encode-job's: -m -t -T -J -e -S -V -a, then
// SEQUENCES CONFIGS OUT.
CampaignEncodeSettings EncodeSettingsOf(const CommandWords& words, size_t operands)
{
    // Unlike RunSettingsOf, this leaves the VMAF model unchecked: EncodeCommand checks it at once,
    // EncodeJobCommand only where -m was given.
    CampaignEncodeSettings settings;
    for (const auto& [letter, value] : words.options) {
        switch (letter) {
        case 'm': settings.run.metrics = CheckedMetrics(value); break;
        case 't': settings.run.threads = CheckedCount(value, "thread count"); break;
        case 'T': settings.encoderThreads = CheckedCount(value, "encoder thread count"); break;
        case 'J': settings.run.jobs = CheckedCount(value, "job count"); break;
        case 'e': settings.run.engine = CheckedEngine(value); break;
        case 'S': settings.run.sbatchOptions = value; break;
        case 'V': settings.run.vmafModel = value; break;
        case 'a': settings.anchor = value; break;
        case 'L':
            // Both forms are kept: the text as typed, and the ladder parsed from it, which
            // EncodeJobCommand gives to ReadEncodeInputs.
            settings.ladderText = value;
            settings.ladder = CheckedLadder(value);
            break;
        case 'Z': settings.run.scaleFilter = CheckedScaleFilter(value).value_or("lanczos"); break;
        }
    }
    if (words.operands.size() != operands)
        CampaignUsage();
    settings.sequences = words.operands[0];
    settings.configs = words.operands[1];
    settings.run.out = words.operands[2];
    return settings;
}

void EncodeCommand(int argc, const char* const argv[])
{
    // Three operands: SEQUENCES, CONFIGS and OUT. The model is checked before the campaign starts,
    // so that a bad one costs no encoding.
    const CampaignEncodeSettings settings = EncodeSettingsOf(SplitWords(argc, argv, 2, "mtTJeSVaLZ"), 3);
    CheckedVmafModel(settings.run.metrics, settings.run.vmafModel);
    RunEncodeCampaign(settings);
}

void EncodeJobCommand(int argc, const char* const argv[])
{
    const CommandWords words = SplitWords(argc, argv, 2, "TmtVLZ");
    // The fourth operand is the job's index; EncodeSettingsOf only counts it.
    const CampaignEncodeSettings settings = EncodeSettingsOf(words, 4);
    // The options themselves are searched, so that measuring depends on -m having been given and
    // not on what settings.run.metrics holds.
    const bool measures = std::any_of(words.options.begin(), words.options.end(),
                                      [](const auto& option) { return option.first == 'm'; });
    if (measures)
        CheckedVmafModel(settings.run.metrics, settings.run.vmafModel);
    // Only the encode's own original is opened: its index is read first.
    int64_t index = 0;
    // A first, lenient reading: text that is no number is passed on as no index, and
    // CheckedJobIndex refuses it below. The full check has to wait, as the number of encodes is
    // known only once the inputs are read.
    const bool numbered = ScanDigitsUpTo(words.operands[3], INT32_MAX, index);
    const EncodeInputs inputs = ReadEncodeInputs(settings.sequences, settings.configs,
                                                 numbered ? std::optional<size_t>(index) : std::nullopt, settings.ladder);
    const size_t job = CheckedJobIndex(words.operands[3], inputs.encodes.size());
    RunEncodeJob(inputs, OutLayout(settings.run.out), job, settings.encoderThreads);
    // Given metrics, the job measures its encode once it is made.
    if (measures)
        MeasureTaskEncode(settings, inputs, job);
}

void JobsCommand(int argc, const char* const argv[])
{
    // With no letters allowed, a word such as -m ends the run as an unknown option.
    const CommandWords words = SplitWords(argc, argv, 2, "");
    if (words.operands.size() != 1)
        CampaignUsage();
    // The bare number on standard output suits a script: 3 means that the job command takes the
    // indexes 0, 1 and 2.
    std::printf("%zu\n", ReadManifest(words.operands[0]).sequences.size());
}

void PageCommand(int argc, const char* const argv[])
{
    const CommandWords words = SplitWords(argc, argv, 2, "aM");
    PageSettings settings;
    for (const auto& [letter, value] : words.options) {
        if (letter == 'a')
            settings.anchor = value;
        if (letter == 'M')
            settings.methods = CheckedMethods(value);
    }
    // Exactly one operand, OUT, is taken; none or two print the usage.
    if (words.operands.size() != 1)
        CampaignUsage();
    settings.out = words.operands[0];
    RunCampaignPage(settings);
}

void TableCommand(int argc, const char* const argv[])
{
    const CommandWords words = SplitWords(argc, argv, 2, "amcMusW");
    TableSettings settings;
    for (const auto& [letter, value] : words.options) {
        switch (letter) {
        case 'a': settings.anchor = value; break;
        case 'm':
            // The Check functions only judge a word and give nothing back, so the text itself is
            // kept once it has passed.
            CheckMetricWord(value);
            settings.metric = value;
            break;
        case 'c': settings.columns = CheckedColumns(value); break;
        case 'M': settings.methods = CheckedMethods(value); break;
        case 'u':
            CheckUnitWord(value);
            // The unit is checked, then only the fact that it was given is kept, as a flag.
            settings.decibels = true;
            break;
        case 's':
            CheckStatisticWord(value);
            settings.statistic = value;
            break;
        case 'W': settings.weights = CheckedWeights(value); break;
        }
    }
    if (words.operands.size() != 1)
        CampaignUsage();
    settings.out = words.operands[0];
    // yuv names the weights' PSNR YUV column; a column of other weights is
    // none the table makes.
    const std::string yuv = YuvColumnName(settings.weights.yuv);
    // This runs after all options are read, since -W may follow -c. With weights 6:1:1 a column
    // yuv becomes yuv611 in place, and yuv611 written out passes too, while the PSNR YUV column of
    // other weights ends the run. Columns such as y or u are left as they are.
    for (std::string& column : settings.columns) {
        if (column == "yuv")
            column = yuv;
        if (IsYuvColumn(column) && column != yuv)
            ErrorExit("Column " + column + " is not the PSNR YUV of weights " + WeightsText(settings.weights.yuv) +
                      " (" + yuv + "; give -W)");
    }
    RunCampaignTable(settings);
}

// A command's name as typed and its handler, which gets argc and argv unchanged and so starts its
// own words at index 2.
struct Command {
    const char* name;
    void (*run)(int argc, const char* const argv[]);
};

// The lookup compares whole names, so job, jobs and encode-job do not shadow one another, whatever
// their order. A command missing here cannot be reached.
const Command kCommands[] = {
    {"run", RunCommand},       {"job", JobCommand},   {"encode", EncodeCommand}, {"encode-job", EncodeJobCommand},
    {"jobs", JobsCommand},     {"page", PageCommand}, {"table", TableCommand},
};

}  // namespace

void RunCampaignProgram(int argc, const char* const argv[])
{
    // This comes ahead of any file being opened: an open takes the lowest free descriptor, so with
    // standard output closed a data file could become descriptor 1 and receive the printed text.
    KeepStandardStreamsOpen();
    if (argc < 2)
        CampaignUsage();
    const std::string command = argv[1];
    // This covers help asked for in place of a command; after a command, SplitWords looks for it.
    if (command == "-h" || command == "--help")
        CampaignHelp();
    if (command == "--version") {
        std::printf("seqmeter-campaign %s\n", SEQMETER_VERSION);
        ExitProcess(0);
    }
    for (const Command& known : kCommands) {
        if (command == known.name) {
            known.run(argc, argv);
            return;
        }
    }
    // Reached only when no name matched, as a known command returns from the loop.
    CampaignUsage();
}
