#include <cctype>
#include <sstream>
#include <vector>

#include "campaign/engines/engines.h"
#include "campaign/engines/child_processes.h"
#include "campaign/files/out_layout.h"
#include "common/settings.h"
#include "output/document_file.h"

namespace {

constexpr int kPollMilliseconds = 500;
// squeue may fail while slurmctld is busy: so many failures in a row end
// the run.
constexpr int kPollFailuresAllowed = 20;

std::string LastLine(const std::string& text)
{
    std::string last;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (line.find_first_not_of(" \t\r") != std::string::npos)
            last = line;
    return last;
}

// The logs' folder as a part of sbatch's --output pattern, where % starts a
// replacement and a backslash turns every replacement off.
std::string OutputPattern(const std::string& logs)
{
    if (logs.find('\\') != std::string::npos)
        ErrorExit("Unsupported folder " + logs + " for -e slurm: sbatch's --output cannot name a backslash");
    std::string pattern;
    for (const char c : logs)
        pattern += c == '%' ? std::string("%%") : std::string(1, c);
    return pattern + "/%a.log";
}

// sbatch's --array: every job, or the tasks asked for.
std::string ArrayOption(const CampaignJobs& jobs)
{
    if (!jobs.tasks.has_value())
        return "--array=0-" + std::to_string(jobs.count - 1);
    std::string option = "--array=";
    for (size_t task : *jobs.tasks)
        option += (task == jobs.tasks->front() ? "" : ",") + std::to_string(task);
    return option;
}

// Submits the array and returns its job id.
std::string Submit(const CampaignRunSettings& settings, const CampaignJobs& jobs)
{
    // The script gets the job's words as its arguments: nothing of them is
    // shell text. Its folder is made only by a run on Slurm.
    if (!MakeParentFolders(jobs.script) ||
        !WriteDocumentFile(jobs.script, "#!/bin/sh\nexec \"$@\" \"$SLURM_ARRAY_TASK_ID\"\n"))
        ErrorExit("Can't write file " + jobs.script);
    std::vector<std::string> words = {"sbatch",
                                      "--parsable",
                                      ArrayOption(jobs),
                                      "--cpus-per-task=" + std::to_string(jobs.cpus),
                                      "--job-name=seqmeter-campaign",
                                      "--output=" + OutputPattern(jobs.logs)};
    std::istringstream options(settings.sbatchOptions);
    for (std::string option; options >> option;)
        words.push_back(option);
    words.push_back(jobs.script);
    words.insert(words.end(), jobs.command.begin(), jobs.command.end());
    std::string output;
    const int status = RunCaptured(words, output);
    const std::string& log = jobs.sbatchLog;
    if (!WriteDocumentFile(log, output))
        ErrorExit("Can't write file " + log);
    if (status < 0)
        ErrorExit("Can't start sbatch: is Slurm installed?");
    if (status != 0)
        ErrorExit("sbatch failed (status " + std::to_string(status) + "): " + LastLine(output) + " (see " + log + ")");
    // --parsable prints "JOB" or "JOB;CLUSTER".
    const std::string line = LastLine(output);
    const std::string job = line.substr(0, line.find(';'));
    if (job.empty() || job.find_first_not_of("0123456789") != std::string::npos)
        ErrorExit("sbatch gave no job id but: " + line + " (see " + log + ")");
    return job;
}

// Why a task pends that no wait can mend: its request can never be met.
bool NeverStarts(const std::string& reason, const CampaignJobs& jobs, std::string& why)
{
    static const std::pair<const char*, const char*> kReasons[] = {
        {"PartitionConfig", "its partition cannot give a task what it asks: CPUS, and any -S options"},
        {"PartitionNodeLimit", "it asks for more nodes than its partition allows"},
        {"PartitionTimeLimit", "it asks for more time than its partition allows"},
        {"BadConstraints", "no node has the features it asks for"},
        {"InvalidAccount", "its account is not valid"},
        {"InvalidQOS", "its quality of service is not valid"},
    };
    for (const auto& [name, text] : kReasons) {
        if (reason == name) {
            why = text;
            if (reason == "PartitionConfig")
                why.replace(why.find("CPUS"), 4,
                            std::to_string(jobs.cpus) + " CPUs (" + jobs.cpusOption + ")");
            return true;
        }
    }
    return false;
}

struct ArrayState {
    bool gone = false;
    std::string never;  // Reason=... and why, where a task can never start
};

ArrayState Poll(const std::string& job, const CampaignJobs& jobs, int& failures)
{
    std::string output;
    const int status = RunCaptured({"squeue", "-h", "-r", "-j", job, "-o", "%T %r"}, output);
    ArrayState state;
    if (status != 0) {
        // A job that ended long ago is not known any more.
        if (output.find("Invalid job id") != std::string::npos) {
            state.gone = true;
            return state;
        }
        if (++failures >= kPollFailuresAllowed)
            ErrorExit("squeue failed (status " + std::to_string(status) + "): " + LastLine(output));
        return state;
    }
    failures = 0;
    std::istringstream lines(output);
    state.gone = true;
    for (std::string taskState, reason; lines >> taskState >> reason;) {
        state.gone = false;
        std::string why;
        if (taskState == "PENDING" && NeverStarts(reason, jobs, why))
            state.never = "Reason=" + reason + ": " + why;
    }
    return state;
}

// Cancels the array and waits until none of its tasks is left.
void Cancel(const std::string& job, const CampaignJobs& jobs)
{
    std::string output;
    RunCaptured({"scancel", job}, output);
    int failures = 0;
    for (int tries = 0; tries < 60 && !Poll(job, jobs, failures).gone; ++tries)
        WaitForSignal(kPollMilliseconds);
}

}  // namespace

void RunOnSlurm(const CampaignRunSettings& settings, const CampaignJobs& jobs, Progress& progress)
{
    const std::string job = Submit(settings, jobs);
    const size_t count = jobs.tasks.has_value() ? jobs.tasks->size() : jobs.count;
    std::fprintf(stderr, "Slurm job %s: %zu task%s\n", job.c_str(), count, count == 1 ? "" : "s");
    // squeue, not the jobs' status files, says when the array is done: a
    // shared file system may show those late.
    int failures = 0;
    for (;;) {
        const ArrayState state = Poll(job, jobs, failures);
        if (state.gone)
            break;
        if (!state.never.empty()) {
            EndProgress(progress);
            Cancel(job, jobs);
            ErrorExit("Slurm job " + job + " can never start (" + state.never + "): it was cancelled");
        }
        ShowProgress(progress);
        const int signal = WaitForSignal(kPollMilliseconds);
        if (signal != 0) {
            EndProgress(progress);
            Cancel(job, jobs);
            ExitOnSignal(signal, "Slurm job " + job + " was cancelled");
        }
    }
}
