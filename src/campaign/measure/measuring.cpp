/*
 * Runs one measuring job per sequence and learns how each went from the status file it leaves in
 * the output folder. A sequence's index in the manifest ties together its task, log and status, so
 * the manifest's order must not change in between. MeasureCampaign prepares the folder, clears old
 * statuses, hands the jobs to Slurm or to this machine, and then gathers the results.
 * WriteFailures has to come before EndOnFailures, whose message sends the reader to the file it
 * writes.
 */
#include "campaign/measure/measuring.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "campaign/engines/child_processes.h"
#include "campaign/engines/progress.h"
#include "campaign/measure/sequence_job.h"
#include "common/file_path.h"
#include "common/settings.h"
#include "output/document_file.h"

namespace {

std::string FileBytes(const std::string& path)
{
    std::ifstream stream(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << stream.rdbuf();
    return bytes.str();
}

// Where a job left no status: it did not run, or died.
std::string LostJob(const OutLayout& layout, size_t index, const std::string& name)
{
    const std::string log = layout.JobLog(index);
    struct stat status;
    return name + (stat(log.c_str(), &status) == 0 ? " (log " + log + ")" : " (it left no log)");
}

// Every job's failures, sorted whichever engine ran them, and the jobs
// that left no status.
nlohmann::ordered_json GatherFailures(const OutLayout& layout, const Manifest& manifest,
                                      std::vector<std::string>& lost)
{
    // Made an array at once, so that a campaign without failures gives [] and not null.
    nlohmann::ordered_json failed = nlohmann::ordered_json::array();
    for (size_t i = 0; i < manifest.sequences.size(); ++i) {
        // A status that is there but can't be parsed also comes back empty, and counts as a lost
        // job.
        const std::optional<JobStatus> status = ReadJobStatus(layout.JobStatus(i));
        if (!status.has_value()) {
            lost.push_back(LostJob(layout, i, manifest.sequences[i].name));
            continue;
        }
        for (const EncodeFailure& failure : status->failures)
            failed.push_back({{"sequence", manifest.sequences[i].name},
                              {"config", failure.config},
                              {"encode", failure.encode},
                              {"message", failure.message}});
    }
    return failed;
}

// Measuring's progress: how many encodes have their report.
Progress StartMeasuringProgress(const OutLayout& layout, const Manifest& manifest)
{
    std::vector<std::string> reports;
    for (const CampaignSequence& sequence : manifest.sequences)
        for (const CampaignEncode& encode : sequence.encodes)
            reports.push_back(layout.Report(sequence, encode));
    return StartFileProgress("Measured", reports);
}

}  // namespace

CampaignJobs MeasuringJobs(const CampaignRunSettings& settings, size_t count)
{
    const OutLayout layout(settings.out);
    CampaignJobs jobs;
    // The command is the same for every job and holds no sequence index.
    jobs.command = {OwnProgramPath(), "job", "-m", settings.metrics, "-V", settings.vmafModel, "-t",
                    std::to_string(settings.threads), "-Z", settings.scaleFilter, settings.manifest, settings.out};
    jobs.logs = layout.JobLogs();
    jobs.count = count;
    // The same number as -t above, so that a job is given as many CPUs as it runs threads.
    jobs.cpus = settings.threads;
    jobs.script = layout.MeasuringScript();
    jobs.sbatchLog = layout.MeasuringSbatchLog();
    return jobs;
}

void WriteManifestCopy(const std::string& manifest, const OutLayout& layout)
{
    if (!MakeFolder(layout.Out()))
        ErrorExit("Can't make folder " + layout.Out());
    if (!WriteDocumentFile(layout.ManifestCopy(), FileBytes(manifest)))
        ErrorExit("Can't write file " + layout.ManifestCopy());
    // Given a null buffer, realpath allocates the path, which is freed below once both fields are
    // made from it. It fails where the manifest doesn't exist.
    char* const absolute = realpath(manifest.c_str(), nullptr);
    if (absolute == nullptr)
        ErrorExit("Can't open manifest " + manifest);
    nlohmann::ordered_json record;
    record["manifest"] = absolute;
    // Relative to OUT too, which a campaign moved or copied with its set
    // resolves first.
    const std::filesystem::path out = std::filesystem::path(AbsolutePath(layout.Out())).lexically_normal();
    // Worked out from the names alone, which is why both paths are made absolute and normal first:
    // /data/set/m.csv seen from /data/out is ../set/m.csv.
    record["manifest_within_out"] = std::filesystem::path(absolute).lexically_relative(out).string();
    std::free(absolute);
    if (!WriteDocumentFile(layout.CampaignRecord(), record.dump() + "\n"))
        ErrorExit("Can't write file " + layout.CampaignRecord());
}

MeasuredCampaign MeasureCampaign(const CampaignRunSettings& settings, const Manifest& manifest,
                                 const std::vector<bool>& measured)
{
    const OutLayout layout(settings.out);
    MakeFolders(layout.MeasuringFolders());
    WriteManifestCopy(settings.manifest, layout);
    const size_t count = manifest.sequences.size();
    // An index past the end of measured counts as not done, so the default empty list measures
    // every sequence.
    const auto done = [&measured](size_t i) { return i < measured.size() && measured[i]; };
    // An old status left here would pass for the result of a job that dies before writing its own.
    // Those of finished sequences stay, and their failures are gathered again below.
    for (size_t i = 0; i < count; ++i)
        if (!done(i))
            unlink(layout.JobStatus(i).c_str());
    BlockRunSignals();
    Progress progress = StartMeasuringProgress(layout, manifest);
    CampaignJobs jobs = MeasuringJobs(settings, count);
    std::vector<std::string> originals;
    for (const CampaignSequence& sequence : manifest.sequences)
        originals.push_back(sequence.originalFile);
    if (settings.engine == "slurm") {
        // An array of the sequences still to measure, where any are.
        std::vector<size_t> tasks;
        for (size_t i = 0; i < count; ++i)
            if (!done(i))
                tasks.push_back(i);
        // With five sequences of which 1 and 3 are done, tasks is {0, 2, 4} while jobs.count stays
        // 5. Where none is done, jobs.tasks is left as it was.
        if (tasks.size() < count)
            jobs.tasks = tasks;
        if (!tasks.empty())
            RunOnSlurm(settings, jobs, progress);
    } else {
        std::vector<size_t> order = LargestFirst(originals);
        // remove_if keeps the order of what remains, so the sorting by original still holds.
        order.erase(std::remove_if(order.begin(), order.end(), done), order.end());
        RunLocally(settings, jobs, order, progress);
    }
    EndProgress(progress);
    MeasuredCampaign result;
    result.failed = GatherFailures(layout, manifest, result.lost);
    return result;
}

void WriteFailures(const OutLayout& layout, nlohmann::ordered_json failed)
{
    // Entries compare as text. ordered_json keeps keys as they were inserted, so those from
    // GatherFailures sort by sequence, then config, encode and message.
    std::sort(failed.begin(), failed.end(), [](const nlohmann::ordered_json& a, const nlohmann::ordered_json& b) {
        return a.dump() < b.dump();
    });
    nlohmann::ordered_json document;
    document["failed"] = std::move(failed);
    if (!WriteDocumentFile(layout.Failures(), document.dump() + "\n"))
        ErrorExit("Can't write file " + layout.Failures());
}

void EndOnFailures(const OutLayout& layout, const std::vector<std::string>& lost, size_t failures)
{
    // Lost jobs are told first and end the run, so failed encodes are counted in a message only
    // where every job left a status.
    if (!lost.empty()) {
        std::string names;
        for (const std::string& name : lost)
            names += (names.empty() ? "" : ", ") + name;
        ErrorExit("The jobs of " + std::to_string(lost.size()) + " sequence" + (lost.size() == 1 ? "" : "s") +
                  " failed: " + names);
    }
    if (failures > 0)
        ErrorExit(std::to_string(failures) + " encode" + (failures == 1 ? "" : "s") + " failed: see " +
                  layout.Failures());
}
