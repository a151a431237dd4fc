#include "campaign/campaign_run.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <nlohmann/json.hpp>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "campaign/campaign_job.h"
#include "campaign/campaign_table.h"
#include "campaign/manifest.h"
#include "cli/bd_options.h"
#include "cli/quality_words.h"
#include "common/decimal.h"
#include "common/settings.h"
#include "format/metrics.h"
#include "output/document_file.h"
#include "run/run_checks.h"

extern char** environ;

namespace {

const char kUsage[] =
    "Usage: seqmeter-campaign run [-m METRICS] [-t N] [-J JOBS] [-e local|slurm] [-S SBATCH_OPTIONS] MANIFEST OUT\n"
    "       seqmeter-campaign job [-m METRICS] [-t N] MANIFEST OUT INDEX\n"
    "       seqmeter-campaign jobs MANIFEST\n"
    "       seqmeter-campaign table [-a ANCHOR] [-m METRIC] [-c COLUMNS] [-M METHODS] [-u db] [-s STATISTIC] OUT\n";

const char kHelp[] =
    "seqmeter-campaign: a test set's encodes measured in one command, into one BD-rate table\n"
    "\n"
    "  seqmeter-campaign run [options] MANIFEST OUT   measure every encode (resumable)\n"
    "    -m metrics    as seqmeter's -m (psnr)\n"
    "    -t threads    each job measures and decodes on this many threads (1)\n"
    "    -J jobs       jobs at once with -e local (the CPUs divided by -t)\n"
    "    -e engine     local (the default) or slurm: one job array, sbatch --wait\n"
    "    -S options    more sbatch options, split at spaces\n"
    "  seqmeter-campaign job [-m M] [-t N] MANIFEST OUT INDEX   one sequence's job, for any engine\n"
    "  seqmeter-campaign jobs MANIFEST                          how many jobs there are\n"
    "  seqmeter-campaign table [options] OUT   BD-rates against the anchor, OUT/table.csv and .json\n"
    "    -a anchor     the anchor config (the manifest's first)\n"
    "    -m metric     psnr, ssim or msssim (every one measured)\n"
    "    -c columns    a comma list of y, u, v, all (every one)\n"
    "    -M methods    as seqmeter-bd's -M (pchip)\n"
    "    -u db         SSIM-like qualities in decibels\n"
    "    -s statistic  mean (the default), min or max\n"
    "\n"
    "  MANIFEST: a CSV file, one encode a row: sequence, config, original, encode [, rate, format, fps, category].\n"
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

bool MakeFolder(const std::string& path)
{
    return mkdir(path.c_str(), 0777) == 0 || errno == EEXIST;
}

std::string FileBytes(const std::string& path)
{
    std::ifstream stream(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << stream.rdbuf();
    return bytes.str();
}

// This program's own path, for the jobs it starts.
std::string SelfPath()
{
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        ErrorExit("Can't find this program's own file");
    return std::string(path, static_cast<size_t>(length));
}

// Starts a program with these words, no shell between; its standard output
// and error go to log, where given. -1 where it cannot be started.
pid_t Start(const std::vector<std::string>& words, const std::string& log)
{
    std::vector<char*> argv;
    for (const std::string& word : words)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!log.empty()) {
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    }
    pid_t pid = -1;
    const int started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return started == 0 ? pid : -1;
}

int Wait(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A column the campaign does not read is most likely a misspelt optional
// one, whose settings would be dropped without a word.
void WarnOfUnknownColumns(const Manifest& manifest)
{
    for (const std::string& column : manifest.unknownColumns)
        std::fprintf(stderr, "Manifest %s: column %s is not one seqmeter-campaign reads\n", manifest.path.c_str(),
                     column.c_str());
}

// The table reads the campaign's own copy of the manifest, and opens its
// files from where the manifest is.
void WriteManifestCopy(const std::string& manifest, const std::string& out)
{
    if (!WriteDocumentFile(out + "/manifest.csv", FileBytes(manifest)))
        ErrorExit("Can't write file " + out + "/manifest.csv");
    char* const absolute = realpath(manifest.c_str(), nullptr);
    if (absolute == nullptr)
        ErrorExit("Can't open manifest " + manifest);
    nlohmann::ordered_json record;
    record["manifest"] = absolute;
    std::free(absolute);
    if (!WriteDocumentFile(out + "/campaign.json", record.dump() + "\n"))
        ErrorExit("Can't write file " + out + "/campaign.json");
}

struct RunSettingsOfCampaign {
    std::string metrics = "psnr";
    int threads = 1;
    std::optional<int> jobs;
    std::string engine = "local";
    std::string sbatchOptions;
    std::string manifest;
    std::string out;
};

// Runs every job on this machine, jobs at once, each a process of its own.
void RunLocally(const RunSettingsOfCampaign& settings, size_t count)
{
    const std::string self = SelfPath();
    const int most = settings.jobs.value_or(std::max(1, AvailableCpuCount() / settings.threads));
    std::vector<pid_t> running;
    size_t next = 0;
    while (next < count || !running.empty()) {
        while (next < count && static_cast<int>(running.size()) < most) {
            const pid_t pid = Start({self, "job", "-m", settings.metrics, "-t", std::to_string(settings.threads),
                                     settings.manifest, settings.out, std::to_string(next)},
                                    settings.out + "/logs/" + std::to_string(next) + ".log");
            if (pid < 0)
                ErrorExit("Can't start a job of " + self);
            running.push_back(pid);
            ++next;
        }
        int status = 0;
        const pid_t done = wait(&status);
        if (done < 0 && errno != EINTR)
            break;
        running.erase(std::remove(running.begin(), running.end(), done), running.end());
    }
}

// Submits every job as one Slurm job array and waits for it.
void RunOnSlurm(const RunSettingsOfCampaign& settings, size_t count)
{
    // The script gets every path as an argument: nothing of them is shell text.
    const std::string script = settings.out + "/slurm/job.sh";
    if (!MakeFolder(settings.out + "/slurm") ||
        !WriteDocumentFile(script, "#!/bin/sh\nexec \"$1\" job -m \"$2\" -t \"$3\" \"$4\" \"$5\" \"$SLURM_ARRAY_TASK_ID\"\n"))
        ErrorExit("Can't write file " + script);
    std::vector<std::string> words = {"sbatch",
                                      "--wait",
                                      "--array=0-" + std::to_string(count - 1),
                                      "--cpus-per-task=" + std::to_string(settings.threads),
                                      "--job-name=seqmeter-campaign",
                                      "--output=" + settings.out + "/logs/%a.log"};
    std::istringstream options(settings.sbatchOptions);
    for (std::string option; options >> option;)
        words.push_back(option);
    words.insert(words.end(), {script, SelfPath(), settings.metrics, std::to_string(settings.threads),
                               settings.manifest, settings.out});
    const pid_t pid = Start(words, settings.out + "/slurm/sbatch.log");
    if (pid < 0)
        ErrorExit("Can't start sbatch: is Slurm installed?");
    Wait(pid);
}

void RunCampaign(const RunSettingsOfCampaign& settings)
{
    const Manifest manifest = ReadManifest(settings.manifest);
    WarnOfUnknownColumns(manifest);
    if (!MakeFolder(settings.out))
        ErrorExit("Can't make folder " + settings.out);
    // One run on one OUT at a time; the lock goes with the process.
    const int lock = open((settings.out + "/.lock").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (lock < 0 || flock(lock, LOCK_EX | LOCK_NB) != 0)
        ErrorExit("Campaign " + settings.out + " is being run already");
    for (const char* folder : {"/logs", "/status", "/reports"})
        if (!MakeFolder(settings.out + folder))
            ErrorExit("Can't make folder " + settings.out + folder);
    WriteManifestCopy(settings.manifest, settings.out);
    const size_t count = manifest.sequences.size();
    for (size_t i = 0; i < count; ++i)
        unlink(StatusPath(settings.out, i).c_str());
    if (settings.engine == "slurm")
        RunOnSlurm(settings, count);
    else
        RunLocally(settings, count);

    // Every job's status, failures sorted, whichever engine ran them.
    nlohmann::ordered_json failed = nlohmann::ordered_json::array();
    std::vector<std::string> lost;
    for (size_t i = 0; i < count; ++i) {
        std::ifstream stream(StatusPath(settings.out, i), std::ios::binary);
        const nlohmann::json status = stream ? nlohmann::json::parse(stream, nullptr, false) : nlohmann::json();
        if (!status.is_object() || !status.contains("failed")) {
            lost.push_back(manifest.sequences[i].name + " (log " + settings.out + "/logs/" + std::to_string(i) +
                           ".log)");
            continue;
        }
        for (const nlohmann::json& failure : status["failed"])
            failed.push_back({{"sequence", manifest.sequences[i].name},
                              {"config", failure.value("config", "")},
                              {"encode", failure.value("encode", "")},
                              {"message", failure.value("message", "")}});
    }
    std::sort(failed.begin(), failed.end(), [](const nlohmann::ordered_json& a, const nlohmann::ordered_json& b) {
        return a.dump() < b.dump();
    });
    nlohmann::ordered_json document;
    document["failed"] = failed;
    if (!WriteDocumentFile(settings.out + "/failed.json", document.dump() + "\n"))
        ErrorExit("Can't write file " + settings.out + "/failed.json");
    if (!lost.empty()) {
        std::string names;
        for (const std::string& name : lost)
            names += (names.empty() ? "" : ", ") + name;
        ErrorExit("The jobs of " + std::to_string(lost.size()) + " sequence" + (lost.size() == 1 ? "" : "s") +
                  " failed: " + names);
    }
    if (!failed.empty())
        ErrorExit(std::to_string(failed.size()) + " encode" + (failed.size() == 1 ? "" : "s") +
                  " failed: see " + settings.out + "/failed.json");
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
        const Words words = SplitWords(argc, argv, 2, command == "run" ? "mtJeS" : "mt");
        RunSettingsOfCampaign settings;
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
            }
        }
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
        RunSequenceJob(manifest, settings.out, static_cast<size_t>(index), settings.threads, settings.metrics);
        return;
    }
    if (command == "jobs") {
        const Words words = SplitWords(argc, argv, 2, "");
        if (words.operands.size() != 1)
            Usage();
        std::printf("%zu\n", ReadManifest(words.operands[0]).sequences.size());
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
