#include "campaign/campaign_encode.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "campaign/campaign_progress.h"
#include "campaign/campaign_run.h"
#include "campaign/campaign_table.h"
#include "campaign/child_processes.h"
#include "campaign/csv_reader.h"
#include "campaign/encode_inputs.h"
#include "campaign/encode_job.h"
#include "campaign/manifest.h"
#include "common/file_path.h"
#include "common/settings.h"
#include "output/document_file.h"

namespace {

CampaignJobs EncodingJobs(const CampaignEncodeSettings& settings, size_t count)
{
    CampaignJobs jobs;
    jobs.command = {OwnProgramPath(),  "encode-job", "-T", std::to_string(settings.encoderThreads),
                    AbsolutePath(settings.sequences), AbsolutePath(settings.configs), settings.run.out};
    jobs.logs = settings.run.out + "/logs/encode-jobs";
    jobs.count = count;
    jobs.cpus = settings.encoderThreads;
    jobs.script = settings.run.out + "/slurm/encode.sh";
    jobs.sbatchLog = settings.run.out + "/slurm/encode-sbatch.log";
    return jobs;
}

std::vector<nlohmann::ordered_json> OriginalRecords(const EncodeInputs& inputs)
{
    std::vector<nlohmann::ordered_json> records;
    for (const EncodeSequence& sequence : inputs.sequences)
        records.push_back(OriginalRecord(sequence));
    return records;
}

void RunEncodes(const CampaignEncodeSettings& settings, const EncodeInputs& inputs)
{
    const std::string& out = settings.run.out;
    for (const char* folder : {"/encodes", "/work", "/logs", "/logs/encode", "/logs/decode", "/logs/encode-jobs",
                               "/status", "/slurm"})
        if (!MakeFolder(out + folder))
            ErrorExit("Can't make folder " + out + folder);
    std::vector<std::string> statuses;
    for (size_t i = 0; i < inputs.encodes.size(); ++i) {
        statuses.push_back(EncodeStatusPath(out, i));
        unlink(statuses.back().c_str());
    }
    BlockRunSignals();
    Progress progress = StartFileProgress("Encoded", statuses);
    CampaignJobs jobs = EncodingJobs(settings, inputs.encodes.size());
    // On this machine each job is a child of this run, which has read the
    // inputs and hashed each original once.
    const std::vector<nlohmann::ordered_json> originals = OriginalRecords(inputs);
    jobs.inProcess = [&](size_t index) {
        RunEncodeJob(inputs, settings.run.out, index, settings.encoderThreads,
                     &originals[inputs.encodes[index].sequence]);
    };
    std::vector<std::string> files;
    for (const PlannedEncode& encode : inputs.encodes)
        files.push_back(inputs.sequences[encode.sequence].originalFile);
    if (settings.run.engine == "slurm")
        RunOnSlurm(settings.run, jobs, progress);
    else
        RunLocally(settings.run, jobs, LargestFirst(files), progress);
    EndProgress(progress);
}

// Each encode's failure, as run's failures are written, with its log's last
// lines; the encodes that were made.
nlohmann::ordered_json GatherEncodeFailures(const std::string& out, const EncodeInputs& inputs,
                                            std::vector<bool>& made)
{
    nlohmann::ordered_json failed = nlohmann::ordered_json::array();
    made.assign(inputs.encodes.size(), false);
    for (size_t i = 0; i < inputs.encodes.size(); ++i) {
        const PlannedEncode& encode = inputs.encodes[i];
        std::ifstream stream(EncodeStatusPath(out, i), std::ios::binary);
        const nlohmann::json status = stream ? nlohmann::json::parse(stream, nullptr, false) : nlohmann::json();
        nlohmann::ordered_json failure;
        failure["sequence"] = inputs.sequences[encode.sequence].name;
        failure["config"] = inputs.configs[encode.config].name;
        failure["encode"] = EncodeFileName(inputs, encode);
        if (status.is_object() && status.contains("failed") && status["failed"].is_null()) {
            made[i] = true;
            continue;
        }
        if (status.is_object() && status["failed"].is_string()) {
            failure["message"] = status["failed"];
            failure["log"] = status.value("log", nlohmann::json::array());
        } else {
            failure["message"] = "its job left no status (log " + out + "/logs/encode-jobs/" + std::to_string(i) +
                                 ".log)";
        }
        failed.push_back(failure);
    }
    return failed;
}

// OUT/manifest.csv of the encodes made: paths relative to OUT.
void WriteEncodesManifest(const std::string& out, const EncodeInputs& inputs, const std::vector<bool>& made)
{
    const std::filesystem::path base = std::filesystem::path(AbsolutePath(out)).lexically_normal();
    std::string text = "sequence,config,original,encode,format,fps,category,frames,point\n";
    for (size_t i = 0; i < inputs.encodes.size(); ++i) {
        if (!made[i])
            continue;
        const PlannedEncode& encode = inputs.encodes[i];
        const EncodeSequence& sequence = inputs.sequences[encode.sequence];
        const std::string original =
            std::filesystem::path(AbsolutePath(sequence.originalFile)).lexically_normal().lexically_relative(base).string();
        const std::vector<std::string> fields = {
            sequence.name, inputs.configs[encode.config].name, original, EncodeFileName(inputs, encode),
            sequence.format.value_or(""), sequence.fps.value_or(""), sequence.category,
            sequence.frames.has_value() ? std::to_string(*sequence.frames) : "",
            inputs.configs[encode.config].points[encode.point]};
        for (size_t f = 0; f < fields.size(); ++f) {
            if (f > 0)
                text += ',';
            text += CsvField(fields[f]);
        }
        text += '\n';
    }
    if (!WriteDocumentFile(out + "/manifest.csv", text))
        ErrorExit("Can't write file " + out + "/manifest.csv");
}

// How many configs made an encode: a table needs an anchor and another.
size_t ConfigsMade(const EncodeInputs& inputs, const std::vector<bool>& made)
{
    std::vector<bool> configs(inputs.configs.size(), false);
    for (size_t i = 0; i < made.size(); ++i)
        if (made[i])
            configs[inputs.encodes[i].config] = true;
    return static_cast<size_t>(std::count(configs.begin(), configs.end(), true));
}

}  // namespace

void RunEncodeCampaign(const CampaignEncodeSettings& settings)
{
    const std::string& out = settings.run.out;
    const EncodeInputs inputs = ReadEncodeInputs(settings.sequences, settings.configs);
    if (settings.anchor.has_value() &&
        std::none_of(inputs.configs.begin(), inputs.configs.end(),
                     [&](const EncodeConfig& config) { return config.name == *settings.anchor; }))
        ErrorExit("Configurations " + settings.configs + " have no config " + *settings.anchor + " for -a");
    if (!MakeFolder(out))
        ErrorExit("Can't make folder " + out);
    const int lock = HoldCampaignLock(out);
    RunEncodes(settings, inputs);
    std::vector<bool> made;
    nlohmann::ordered_json failed = GatherEncodeFailures(out, inputs, made);
    std::vector<std::string> lost;
    if (std::find(made.begin(), made.end(), true) != made.end()) {
        WriteEncodesManifest(out, inputs, made);
        CampaignRunSettings run = settings.run;
        run.manifest = out + "/manifest.csv";
        MeasuredCampaign measured = MeasureCampaign(run, ReadManifest(run.manifest));
        for (auto& failure : measured.failed)
            failed.push_back(failure);
        lost = measured.lost;
    }
    const size_t failures = failed.size();
    WriteFailures(out, std::move(failed));
    if (lost.empty() && ConfigsMade(inputs, made) >= 2) {
        // The table reads under a shared lock: this run keeps its own, shared.
        flock(lock, LOCK_SH);
        TableSettings table;
        table.out = out;
        table.anchor = settings.anchor.value_or(inputs.configs[0].name);
        RunCampaignTable(table);
    }
    EndOnFailures(out, lost, failures);
}
