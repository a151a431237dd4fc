#include "campaign/campaign_run.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "campaign/campaign_job.h"
#include "campaign/child_processes.h"
#include "campaign/manifest.h"
#include "common/settings.h"
#include "output/document_file.h"

bool MakeFolder(const std::string& path)
{
    return mkdir(path.c_str(), 0777) == 0 || errno == EEXIST;
}

namespace {

std::string FileBytes(const std::string& path)
{
    std::ifstream stream(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << stream.rdbuf();
    return bytes.str();
}

// A column the campaign does not read is most likely a misspelt optional
// one, whose settings would be dropped without a word.
void WarnOfUnknownColumns(const Manifest& manifest)
{
    for (const std::string& column : manifest.unknownColumns)
        std::fprintf(stderr, "Manifest %s: column %s is not one seqmeter-campaign reads\n", manifest.path.c_str(),
                     column.c_str());
}

void MakeOutFolders(const std::string& out)
{
    for (const char* folder : {"/logs", "/status", "/reports", "/slurm"})
        if (!MakeFolder(out + folder))
            ErrorExit("Can't make folder " + out + folder);
}

// Where a job left no status: it did not run, or died.
std::string LostJob(const std::string& out, size_t index, const std::string& name)
{
    const std::string log = out + "/logs/" + std::to_string(index) + ".log";
    struct stat status;
    return name + (stat(log.c_str(), &status) == 0 ? " (log " + log + ")" : " (it left no log)");
}

// Every job's failures, sorted whichever engine ran them, and the jobs
// that left no status.
nlohmann::ordered_json GatherFailures(const std::string& out, const Manifest& manifest, std::vector<std::string>& lost)
{
    nlohmann::ordered_json failed = nlohmann::ordered_json::array();
    for (size_t i = 0; i < manifest.sequences.size(); ++i) {
        std::ifstream stream(StatusPath(out, i), std::ios::binary);
        const nlohmann::json status = stream ? nlohmann::json::parse(stream, nullptr, false) : nlohmann::json();
        if (!status.is_object() || !status.contains("failed") || !status["failed"].is_array()) {
            lost.push_back(LostJob(out, i, manifest.sequences[i].name));
            continue;
        }
        for (const nlohmann::json& failure : status["failed"])
            if (failure.is_object())
                failed.push_back({{"sequence", manifest.sequences[i].name},
                                  {"config", failure.value("config", "")},
                                  {"encode", failure.value("encode", "")},
                                  {"message", failure.value("message", "")}});
    }
    return failed;
}

}  // namespace

int HoldCampaignLock(const std::string& out)
{
    const int lock = open((out + "/.lock").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (lock < 0 || flock(lock, LOCK_EX | LOCK_NB) != 0)
        ErrorExit("Campaign " + out + " is being run already");
    return lock;
}

void WriteManifestCopy(const std::string& manifest, const std::string& out)
{
    if (!MakeFolder(out))
        ErrorExit("Can't make folder " + out);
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

MeasuredCampaign MeasureCampaign(const CampaignRunSettings& settings, const Manifest& manifest)
{
    const std::string& out = settings.out;
    MakeOutFolders(out);
    WriteManifestCopy(settings.manifest, out);
    const size_t count = manifest.sequences.size();
    for (size_t i = 0; i < count; ++i)
        unlink(StatusPath(out, i).c_str());
    BlockRunSignals();
    Progress progress = StartProgress(out, manifest);
    const CampaignJobs jobs = MeasuringJobs(settings, count);
    std::vector<std::string> originals;
    for (const CampaignSequence& sequence : manifest.sequences)
        originals.push_back(sequence.originalFile);
    if (settings.engine == "slurm")
        RunOnSlurm(settings, jobs, progress);
    else
        RunLocally(settings, jobs, LargestFirst(originals), progress);
    EndProgress(progress);
    MeasuredCampaign measured;
    measured.failed = GatherFailures(out, manifest, measured.lost);
    return measured;
}

void WriteFailures(const std::string& out, nlohmann::ordered_json failed)
{
    std::sort(failed.begin(), failed.end(), [](const nlohmann::ordered_json& a, const nlohmann::ordered_json& b) {
        return a.dump() < b.dump();
    });
    nlohmann::ordered_json document;
    document["failed"] = std::move(failed);
    if (!WriteDocumentFile(out + "/failed.json", document.dump() + "\n"))
        ErrorExit("Can't write file " + out + "/failed.json");
}

void EndOnFailures(const std::string& out, const std::vector<std::string>& lost, size_t failures)
{
    if (!lost.empty()) {
        std::string names;
        for (const std::string& name : lost)
            names += (names.empty() ? "" : ", ") + name;
        ErrorExit("The jobs of " + std::to_string(lost.size()) + " sequence" + (lost.size() == 1 ? "" : "s") +
                  " failed: " + names);
    }
    if (failures > 0)
        ErrorExit(std::to_string(failures) + " encode" + (failures == 1 ? "" : "s") + " failed: see " + out +
                  "/failed.json");
}

void RunCampaign(const CampaignRunSettings& settings)
{
    const std::string& out = settings.out;
    const Manifest manifest = ReadManifest(settings.manifest);
    WarnOfUnknownColumns(manifest);
    if (!MakeFolder(out))
        ErrorExit("Can't make folder " + out);
    HoldCampaignLock(out);
    const MeasuredCampaign measured = MeasureCampaign(settings, manifest);
    WriteFailures(out, measured.failed);
    EndOnFailures(out, measured.lost, measured.failed.size());
}
