/*
 * Runs the encodes of a campaign on this machine or on Slurm, has each one measured once it is
 * made, and turns what the jobs leave behind into a manifest, a list of failures and one measuring
 * status per sequence. RunEncodes clears old statuses, prepares the scaled originals and hands the
 * jobs to the engine. Jobs and gathering share no memory but meet in status files under OUT.
 * GatherEncodeFailures reads those once the jobs have ended and fills made, which
 * AdoptMeasuringAsMade and WriteEncodesManifest then take, indexed as inputs.encodes is.
 */
#include "campaign/encode/encoding.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <unistd.h>

#include "campaign/encode/encode_job.h"
#include "campaign/encode/rung_originals.h"
#include "campaign/engines/child_processes.h"
#include "campaign/engines/progress.h"
#include "campaign/files/csv_reader.h"
#include "campaign/files/manifest.h"
#include "campaign/measure/sequence_job.h"
#include "common/file_path.h"
#include "common/settings.h"
#include "output/document_file.h"
#include "run/position/run_checks.h"

namespace {

// Builds the command that carries the settings into a job's own process: options first, then the
// sequences file, the configurations file and OUT. The two input files are made absolute, so that
// they are found from whatever folder the job starts in.
CampaignJobs EncodingJobs(const CampaignEncodeSettings& settings, size_t count)
{
    const OutLayout layout(settings.run.out);
    CampaignJobs jobs;
    // Each task measures its encode once it is made: one array does all.
    jobs.command = {OwnProgramPath(), "encode-job", "-T", std::to_string(settings.encoderThreads),
                    "-t", std::to_string(settings.run.threads), "-m", settings.run.metrics};
    if (!settings.run.vmafModel.empty())
        jobs.command.insert(jobs.command.end(), {"-V", settings.run.vmafModel});
    if (!settings.ladderText.empty())
        jobs.command.insert(jobs.command.end(), {"-L", settings.ladderText, "-Z", settings.run.scaleFilter});
    jobs.command.insert(jobs.command.end(),
                        {AbsolutePath(settings.sequences), AbsolutePath(settings.configs), settings.run.out});
    jobs.logs = layout.EncodeJobLogs();
    jobs.count = count;
    // A job's CPUs follow the encoder's threads, not -t, and are the same number the command gives
    // with -T.
    jobs.cpus = settings.encoderThreads;
    jobs.cpusOption = "-T";
    jobs.script = layout.EncodingScript();
    jobs.sbatchLog = layout.EncodingSbatchLog();
    return jobs;
}

// Each sequence's original's record, the originals hashed files at once,
// on the machine's CPUs.
std::vector<nlohmann::ordered_json> SequenceOriginalRecords(const EncodeInputs& inputs, ContentHashes& hashes)
{
    std::vector<std::pair<std::string, bool>> files;
    for (const EncodeSequence& sequence : inputs.sequences)
        files.emplace_back(sequence.originalFile, false);
    hashes.TakeAtOnce(files, AvailableCpuCount());
    // One record per sequence, in the order of inputs.sequences: MakeRungOriginals pairs
    // originals[s] with sequence s. The same hashes object serves here and above.
    std::vector<nlohmann::ordered_json> records;
    for (const EncodeSequence& sequence : inputs.sequences)
        records.push_back(FileRecord(sequence.original, sequence.originalFile, &hashes));
    return records;
}

// The record of each encode's original, or its rung's (hashed as it was
// written, and not read again).
std::vector<nlohmann::ordered_json> EncodeOriginalRecords(const EncodeInputs& inputs, const OutLayout& layout,
                                                          ContentHashes& hashes)
{
    // Kept parallel to inputs.encodes, since a job picks its original's record by its encode's
    // index.
    std::vector<nlohmann::ordered_json> records;
    for (const PlannedEncode& encode : inputs.encodes)
        records.push_back(EncodedOriginalRecord(inputs, layout, encode, &hashes));
    return records;
}

}  // namespace

// The order matters: old statuses go first, then the rungs are made, then their records are taken,
// and only then do the encodes start. On Slurm the measuring is part of each task; on this machine
// MeasuringAsMade supplies it as jobs that follow the encodes.
void RunEncodes(const CampaignEncodeSettings& settings, const EncodeInputs& inputs)
{
    const OutLayout layout(settings.run.out);
    MakeFolders(layout.EncodingFolders());
    std::vector<std::string> statuses;
    // The status files are removed before Progress is given their names. For a file that isn't
    // there unlink merely fails, and its result is not looked at.
    for (size_t i = 0; i < inputs.encodes.size(); ++i) {
        statuses.push_back(layout.EncodeStatus(i));
        unlink(statuses.back().c_str());
    }
    // No status of an earlier run's jobs may pass for this run's.
    for (size_t s = 0; s < inputs.sequences.size(); ++s)
        unlink(layout.JobStatus(s).c_str());
    // The measuring statuses are kept by encode index and read by MergeMeasureStatuses, so one
    // left from before would be merged as if this run had measured that encode.
    for (size_t i = 0; i < inputs.encodes.size(); ++i)
        unlink(layout.EncodeMeasureStatus(i).c_str());
    BlockRunSignals();
    Progress progress = StartFileProgress("Encoded", statuses);
    CampaignJobs jobs = EncodingJobs(settings, inputs.encodes.size());
    ContentHashes hashes;
    MakeRungOriginals(inputs, layout, settings.run.scaleFilter, AvailableCpuCount(),
                      SequenceOriginalRecords(inputs, hashes));
    // Taken after MakeRungOriginals, because a rung's record describes a file that has to exist by
    // now. The jobs below point into this vector, so it must stay alive and unchanged until the
    // engine returns.
    const std::vector<nlohmann::ordered_json> originals = EncodeOriginalRecords(inputs, layout, hashes);
    jobs.inProcess = [&](size_t index) {
        RunEncodeJob(inputs, layout, index, settings.encoderThreads, &originals[index]);
    };
    // The order of the local jobs goes by the sequence's own original, even for an encode of a
    // smaller rung.
    std::vector<std::string> files;
    for (const PlannedEncode& encode : inputs.encodes)
        files.push_back(inputs.sequences[encode.sequence].originalFile);
    // Each encode is measured as soon as it is made, while the others
    // are: on Slurm by its own task.
    if (settings.run.engine == "slurm")
        RunOnSlurm(settings.run, jobs, progress);
    else
        RunLocally(settings.run, jobs, LargestFirst(files), progress, MeasuringAsMade(settings, inputs));
    EndProgress(progress);
}

namespace {

// Gives a null value where the file can't be opened and, as parsing is told not to throw, a
// discarded value where the text is not JSON. Neither is an object, so callers need to ask only
// is_object.
nlohmann::json EncodeStatusOf(const OutLayout& layout, size_t index)
{
    std::ifstream stream(layout.EncodeStatus(index), std::ios::binary);
    return stream ? nlohmann::json::parse(stream, nullptr, false) : nlohmann::json();
}

// An encode counts as made only where "failed" is present and null: {"failed": null} is made,
// while an empty object or a message under "failed" is not. The key is looked for first, as
// reading a missing key of a const object is not allowed.
bool IsMade(const nlohmann::json& status)
{
    return status.is_object() && status.contains("failed") && status["failed"].is_null();
}

}  // namespace

// Overwrites made whatever it held before. Each encode ends up either true in made or with one
// entry in the returned array, in the order of inputs.encodes.
nlohmann::ordered_json GatherEncodeFailures(const OutLayout& layout, const EncodeInputs& inputs,
                                            std::vector<bool>& made)
{
    nlohmann::ordered_json failed = nlohmann::ordered_json::array();
    made.assign(inputs.encodes.size(), false);
    for (size_t i = 0; i < inputs.encodes.size(); ++i) {
        const PlannedEncode& encode = inputs.encodes[i];
        const nlohmann::json status = EncodeStatusOf(layout, i);
        if (IsMade(status)) {
            made[i] = true;
            continue;
        }
        nlohmann::ordered_json failure;
        failure["sequence"] = inputs.sequences[encode.sequence].name;
        failure["config"] = inputs.configs[encode.config].name;
        failure["encode"] = OutLayout::EncodeWithin(NamesOf(inputs, encode));
        // The table names the sequence of an encode no manifest holds by it.
        if (!inputs.sequences[encode.sequence].category.empty())
            failure["category"] = inputs.sequences[encode.sequence].category;
        if (status.is_object() && status["failed"].is_string()) {
            failure["message"] = status["failed"];
            failure["log"] = status.value("log", nlohmann::json::array());
        } else {
            // A status file that doesn't parse ends here just as an absent one does. There are no
            // log lines to copy, so the message names the log file instead.
            failure["message"] = "its job left no status (log " + layout.EncodeJobLog(i) + ")";
        }
        failed.push_back(failure);
    }
    return failed;
}

namespace {

// The manifest's rows of the made encodes.
std::string EncodesManifestText(const OutLayout& layout, const EncodeInputs& inputs, const std::vector<bool>& made)
{
    // Both this and each original's path are made absolute and normal before one is taken relative
    // to the other. That works on the text of the paths alone, without following links.
    const std::filesystem::path base = std::filesystem::path(AbsolutePath(layout.Out())).lexically_normal();
    // The sheets' names of the configs, where the configurations file gives them.
    const bool named = std::any_of(inputs.configs.begin(), inputs.configs.end(), [](const EncodeConfig& config) {
        return !config.testcfg.empty() || !config.method.empty() || !config.preset.empty();
    });
    // The header and the rows must grow by the same columns in the same order: nine fixed ones,
    // three more where named, and one where there is a ladder. With both that makes thirteen.
    // Since named is decided once for the whole file, a config without these names gets empty
    // fields and its row keeps the header's width.
    std::string text = "sequence,config,original,encode,format,fps,category,frames,point";
    text += named ? ",testcfg,method,preset" : "";
    text += inputs.ladder.empty() ? "\n" : ",rung\n";
    for (size_t i = 0; i < inputs.encodes.size(); ++i) {
        if (!made[i])
            continue;
        const PlannedEncode& encode = inputs.encodes[i];
        const EncodeSequence& sequence = inputs.sequences[encode.sequence];
        // With OUT at /data/out, an original at /data/src/a.yuv is written as ../src/a.yuv.
        const std::string original =
            std::filesystem::path(AbsolutePath(sequence.originalFile)).lexically_normal().lexically_relative(base).string();
        const EncodeConfig& config = inputs.configs[encode.config];
        std::vector<std::string> fields = {
            sequence.name, config.name, original, OutLayout::EncodeWithin(NamesOf(inputs, encode)),
            sequence.format.value_or(""), sequence.fps.value_or(""), sequence.category,
            sequence.frames.has_value() ? std::to_string(*sequence.frames) : "", config.points[encode.point]};
        if (named)
            fields.insert(fields.end(), {config.testcfg, config.method, config.preset});
        if (!inputs.ladder.empty())
            fields.push_back(sequence.rungs.at(encode.rung).name);
        for (size_t f = 0; f < fields.size(); ++f) {
            if (f > 0)
                text += ',';
            text += CsvField(fields[f]);
        }
        text += '\n';
    }
    return text;
}

// Measures one made encode as its sequence's job of the manifest the run
// will write measures it, its report the same bytes, as soon as it is
// made and while others are: in a child of the run, or in the encode's own
// Slurm task. Its status is its own, merged into its sequence's after.
void MeasureMadeEncode(const CampaignEncodeSettings& settings, const EncodeInputs& inputs, const OutLayout& layout,
                       size_t index, int threads)
{
    // Asked of the status file, since the encode ran as a job of its own. A failed encode is left
    // without a measuring manifest or status.
    if (!IsMade(EncodeStatusOf(layout, index)))
        return;
    // With a single entry true, the shared manifest writer gives one row, written exactly as the
    // final manifest will have it.
    std::vector<bool> made(inputs.encodes.size(), false);
    made[index] = true;
    const std::string path = layout.EncodeMeasureManifest(index);
    if (!WriteDocumentFile(path, EncodesManifestText(layout, inputs, made)))
        ErrorExit("Can't write file " + path);
    // The folder prefix is taken from the final manifest's path, as the row's paths are relative
    // to OUT and not to wherever this one-row file lies.
    Manifest manifest = ReadManifest(path, true, FolderPrefix(layout.ManifestCopy()));
    // Its files named as the manifest the run writes names them.
    manifest.path = layout.ManifestCopy();
    // The index is 0 because the one-row manifest holds one sequence. The lock and the status
    // belong to the encode, so that several encodes of one sequence can be measured at the same
    // time without writing the same status.
    RunSequenceJob(manifest, layout, 0, threads, settings.run.metrics, settings.run.vmafModel,
                   JobPlace{layout.EncodeMeasureLock(index), layout.EncodeMeasureStatus(index)},
                   settings.run.scaleFilter);
}

}  // namespace

// The jobs keep references to settings and inputs, which must therefore outlive them; the index is
// copied into each. Job i follows encode job i, as both are numbered as inputs.encodes is.
std::vector<FollowingJob> MeasuringAsMade(const CampaignEncodeSettings& settings, const EncodeInputs& inputs)
{
    const OutLayout layout(settings.run.out);
    std::vector<FollowingJob> following(inputs.encodes.size());
    for (size_t i = 0; i < following.size(); ++i) {
        following[i].after = {i};
        // The places no encode needs any more are the measuring's: its
        // threads, as many as they and -t give (the same bytes at any count).
        following[i].work = [&settings, &inputs, i](size_t places) {
            // With -T 4 and -t 8, three places give max(8, 12) = 12 threads, and one place gives
            // max(8, 4) = 8.
            const int threads = std::max(settings.run.threads, static_cast<int>(places) * settings.encoderThreads);
            MeasureMadeEncode(settings, inputs, OutLayout(settings.run.out), i, threads);
        };
        following[i].log = layout.EncodeMeasureLog(i);
    }
    return following;
}

// Takes the thread count that MeasuringAsMade would come to with a single place.
void MeasureTaskEncode(const CampaignEncodeSettings& settings, const EncodeInputs& inputs, size_t index)
{
    MeasureMadeEncode(settings, inputs, OutLayout(settings.run.out), index,
                      std::max(settings.run.threads, settings.encoderThreads));
}

namespace {

// A sequence's status made of its encodes', as its own job writes one;
// false where an encode's job left none.
bool MergeMeasureStatuses(const OutLayout& layout, const EncodeInputs& inputs, const std::vector<bool>& made,
                          size_t sequence, size_t slot)
{
    // sequence counts in inputs.sequences, while slot is the sequence's index in the manifest of
    // made encodes; the two part as soon as an earlier sequence has no made encode.
    const std::string& name = inputs.sequences[sequence].name;
    std::vector<EncodeFailure> failures;
    bool whole = true;
    for (size_t i = 0; i < inputs.encodes.size(); ++i) {
        if (inputs.encodes[i].sequence != sequence || !made[i])
            continue;
        const std::optional<JobStatus> status = ReadJobStatus(layout.EncodeMeasureStatus(i));
        // One missing status, or one that names another sequence, spoils the whole merge. Encodes
        // that were not made are passed over above and don't count against it.
        whole = whole && status.has_value() && status->sequence == name;
        if (status.has_value())
            failures.insert(failures.end(), status->failures.begin(), status->failures.end());
    }
    // The slot is cleared even where nothing is written after, so a sequence whose measuring is
    // incomplete has no status at all rather than a partial one.
    unlink(layout.JobStatus(slot).c_str());
    if (whole)
        WriteJobStatus(layout.JobStatus(slot), name, failures);
    return whole;
}

}  // namespace

std::vector<bool> AdoptMeasuringAsMade(const OutLayout& layout, const EncodeInputs& inputs,
                                       const std::vector<bool>& made)
{
    // Must run after the encodes and their measuring have ended, with made as GatherEncodeFailures
    // filled it.
    std::vector<bool> sequenceMade(inputs.sequences.size(), false);
    for (size_t i = 0; i < inputs.encodes.size(); ++i)
        sequenceMade[inputs.encodes[i].sequence] = sequenceMade[inputs.encodes[i].sequence] || made[i];
    // Each sequence with a made encode takes the manifest's next index.
    std::vector<bool> measured;
    // The size of measured before the push is the next free slot. If the second of three sequences
    // has no made encode, the first and third take slots 0 and 1.
    for (size_t s = 0; s < inputs.sequences.size(); ++s)
        if (sequenceMade[s])
            measured.push_back(MergeMeasureStatuses(layout, inputs, made, s, measured.size()));
    // Only after the merge, which reads these statuses. Encodes that were not made are cleaned up
    // too, and the measuring logs stay.
    for (size_t i = 0; i < inputs.encodes.size(); ++i)
        for (const std::string& file :
             {layout.EncodeMeasureManifest(i), layout.EncodeMeasureStatus(i), layout.EncodeMeasureLock(i)})
            unlink(file.c_str());
    return measured;
}

// Reads rung r beside ladder step r, which holds because RungsOf gives one rung for each step, in
// order, or none.
void TellRoundedRungs(const EncodeInputs& inputs)
{
    for (const EncodeSequence& sequence : inputs.sequences)
        for (size_t r = 0; r < sequence.rungs.size(); ++r)
            if (sequence.rungs[r].rounded)
                std::fprintf(stderr, "Sequence %s: ladder step %s is %s, rounded down to whole chroma samples\n",
                             sequence.name.c_str(), inputs.ladder[r].text.c_str(), sequence.rungs[r].name.c_str());
}

void RecordPlannedConfigs(const OutLayout& layout, const EncodeInputs& inputs)
{
    std::ifstream stream(layout.CampaignRecord(), std::ios::binary);
    nlohmann::ordered_json record = nlohmann::ordered_json::parse(stream, nullptr, false);
    // A record that is missing or doesn't parse is left alone, and the run goes on without the
    // configs in it.
    if (!record.is_object())
        return;
    // Replaces any earlier list, so repeating the call doesn't add names twice. The other keys
    // keep their values and order.
    record["configs"] = nlohmann::ordered_json::array();
    for (const EncodeConfig& config : inputs.configs)
        record["configs"].push_back(config.name);
    if (!WriteDocumentFile(layout.CampaignRecord(), record.dump() + "\n"))
        ErrorExit("Can't write file " + layout.CampaignRecord());
}

// Where no encode was made the file still gets written, with its header line alone.
void WriteEncodesManifest(const OutLayout& layout, const EncodeInputs& inputs, const std::vector<bool>& made)
{
    if (!WriteDocumentFile(layout.ManifestCopy(), EncodesManifestText(layout, inputs, made)))
        ErrorExit("Can't write file " + layout.ManifestCopy());
}
