/*
 * Measures the encodes of one sequence in a single job, and writes a report for each and a status
 * file for the sequence. RunSequenceJob drops encodes whose report is current, opens the rest,
 * then goes through the original frame by frame: each frame is held in memory once and measured
 * against the active encodes in parallel, so they advance in step. The record from InputsRecord
 * goes into each report, where ReportIsCurrent finds it on a later run. Trouble with one encode
 * becomes an EncodeFailure and the others go on; trouble that concerns the whole job ends the run.
 */
#include "campaign/campaign_job.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <sys/stat.h>

#include "campaign/memory_frame.h"
#include "common/settings.h"
#include "common/worker_pool.h"
#include "format/name_pattern.h"
#include "input/encoded_source.h"
#include "input/open_source.h"
#include "measure/pair_sse.h"
#include "measure/pair_windows.h"
#include "output/document_file.h"
#include "output/report.h"
#include "run/measure_position.h"
#include "run/run_checks.h"
#include "run/run_sides.h"

namespace {

// The path goes in whole as the head, with the pattern's other parts left at their defaults.
NamePattern PlainName(const std::string& name)
{
    NamePattern plain;
    plain.head = name;
    return plain;
}

nlohmann::ordered_json FileRecord(const std::string& path, const std::string& file)
{
    struct stat status;
    nlohmann::ordered_json record;
    record["path"] = path;
    // A file that cannot be examined gets neither size nor time, so its record differs from one
    // made while it was there.
    if (stat(file.c_str(), &status) == 0) {
        record["size"] = static_cast<int64_t>(status.st_size);
        // The seconds are widened before multiplying, to keep the product in 64 bits: 5 s and 20
        // ns give 5000000020.
        record["mtime_ns"] = static_cast<int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
    }
    return record;
}

// Makes the folders of path, as mkdir -p; false where one cannot be made.
bool MakeFolders(const std::string& path)
{
    // Stops at each slash, so the last part, the file's name, is not made: out/status/3.json makes
    // out and out/status. The search starts at 1 to pass over the slash of an absolute path.
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        const std::string folder = path.substr(0, slash);
        // EEXIST is no failure, so another process making the same folder at the same moment does
        // no harm.
        if (mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

// One encode being measured: its source, its sides and its report.
struct EncodeRun {
    // Points into the manifest, which has to outlive the run.
    const CampaignEncode* encode = nullptr;
    std::string reportPath;
    // The InputsRecord text: compared with the old report's, then written into the new one.
    std::string inputs;
    RunSettings settings;
    RunSides sides;
    RunReport report;
    PositionSource source;
    FrameResult result;
    FrameFormat format;
    // The outcome of the latest position. Once the frames are done, anything but Found makes the
    // encode a failure.
    FrameStatus status;
    // False once the encode takes no more frames, whether it ended well or not: status tells
    // which.
    bool active = true;
};

}  // namespace

std::string ReportPath(const std::string& out, const CampaignSequence& sequence, const CampaignEncode& encode)
{
    return out + "/reports/" + sequence.name + "/" + encode.config + "/" + encode.ReportName();
}

std::string StatusPath(const std::string& out, size_t index)
{
    return out + "/status/" + std::to_string(index) + ".json";
}

// The record of what a report was made from: both files with their sizes and times, the format,
// the rates and the metrics. A change in any of them makes ReportIsCurrent give false, and the
// encode is measured again.
std::string InputsRecord(const CampaignSequence& sequence, const CampaignEncode& encode, const std::string& metrics)
{
    nlohmann::ordered_json inputs;
    inputs["original"] = FileRecord(sequence.original, sequence.originalFile);
    inputs["encode"] = FileRecord(encode.path, encode.file);
    // A value not given is recorded as null, so the key is there either way and adding or removing
    // the value counts as a change.
    inputs["format"] = sequence.format.has_value() ? nlohmann::ordered_json(*sequence.format) : nlohmann::ordered_json();
    inputs["fps"] = encode.fps.has_value() ? nlohmann::ordered_json(*encode.fps) : nlohmann::ordered_json();
    inputs["rate"] = encode.rate.has_value() ? nlohmann::ordered_json(*encode.rate) : nlohmann::ordered_json();
    inputs["metrics"] = metrics;
    return inputs.dump();
}

bool ReportIsCurrent(const std::string& path, const std::string& inputs)
{
    std::ifstream stream(path, std::ios::binary);
    if (!stream)
        return false;
    // Parsing without exceptions: a report cut short comes back as discarded, and is then measured
    // anew.
    const nlohmann::json report = nlohmann::json::parse(stream, nullptr, false);
    if (report.is_discarded() || !report.contains("summary") || !report["summary"].contains("campaign"))
        return false;
    // Both sides are compared as parsed values, so spacing and the order of keys do not matter.
    return report["summary"]["campaign"] == nlohmann::json::parse(inputs);
}

// Measures what is still to be measured of the sequence at index, which must be within the
// manifest, and returns the failures, which also go into the status file.
std::vector<EncodeFailure> RunSequenceJob(const Manifest& manifest, const std::string& out, size_t index,
                                          int threads, const std::string& metricsText)
{
    const CampaignSequence& sequence = manifest.sequences[index];
    std::vector<Metric> metrics;
    std::string why;
    if (!ParseMetrics(metricsText, metrics, why))
        ErrorExit("Unsupported metrics " + metricsText + ": " + why);
    const WindowMetrics wanted = WindowMetricsOf(metrics);
    std::optional<FrameFormat> format;
    if (sequence.format.has_value())
        format = CheckedFrameFormat(sequence.format);
    std::vector<EncodeFailure> failures;
    const auto fail = [&](const CampaignEncode& encode, const std::string& message) {
        failures.push_back({sequence.name, encode.config, encode.path, message});
    };

    // The encodes still to measure: a report that records the same inputs
    // is kept.
    std::vector<std::unique_ptr<EncodeRun>> runs;
    for (const CampaignEncode& encode : sequence.encodes) {
        auto run = std::make_unique<EncodeRun>();
        run->encode = &encode;
        run->reportPath = ReportPath(out, sequence, encode);
        run->inputs = InputsRecord(sequence, encode, metricsText);
        if (!ReportIsCurrent(run->reportPath, run->inputs))
            runs.push_back(std::move(run));
    }
    // The encodes are decoded side by side: the job's threads are shared
    // among their decoders, so that together they use what one would.
    const auto decoded = std::count_if(runs.begin(), runs.end(), [](const auto& run) { return run->encode->encoded; });
    // With 16 threads and 3 encoded files each decoder gets 5; with 2 threads and 5 files the
    // division gives 0, raised to 1. The inner max keeps the divisor from being 0 where no encode
    // needs decoding.
    const int decoderThreads = std::max(1, threads / static_cast<int>(std::max<std::ptrdiff_t>(1, decoded)));
    std::vector<std::unique_ptr<EncodeRun>> opened;
    for (auto& run : runs) {
        const CampaignEncode& encode = *run->encode;
        if (!MakeFolders(run->reportPath))
            ErrorExit("Can't write file " + run->reportPath);
        std::unique_ptr<FrameSource> rec;
        if (encode.encoded) {
            const FrameStatus status = OpenEncodedSource(encode.file, decoderThreads, false, rec);
            // An encode that cannot be opened is left out of opened, so the loops below do not see
            // it.
            if (!status.Found()) {
                fail(encode, status.message);
                continue;
            }
        } else {
            rec = MakeFileSource(encode.file, PlainName(encode.file), format, true);
        }
        run->settings.nStart = 0;
        run->settings.nEnd = kAllFrames;
        run->settings.orgfile = sequence.original;
        run->settings.recfile = encode.path;
        run->settings.reportfile = run->reportPath;
        run->settings.metrics = metricsText;
        run->sides.rec = std::move(rec);
        run->sides.formatted = true;
        run->sides.recIsStream = encode.encoded;
        run->sides.recIsDecoded = encode.encoded;
        run->report = OpenReport(run->reportPath);
        // The text is spliced in after the summary's own members, hence the leading comma.
        // ReportIsCurrent looks for it under this key.
        run->report.summaryExtra = ",\"campaign\":" + run->inputs;
        opened.push_back(std::move(run));
    }
    runs = std::move(opened);

    // Where every report was current or no encode opened, the original is not opened at all, but
    // the status file is still written.
    if (!runs.empty()) {
        std::unique_ptr<FrameSource> original =
            MakeFileSource(sequence.originalFile, PlainName(sequence.originalFile), format, true);
        // One frame shared by the original side of every run. It is replaced only between two
        // passes of the pool, when no worker is reading it.
        MemoryFrame memory;
        for (const auto& run : runs)
            run->sides.org = std::make_unique<MemoryFrameView>(memory);
        WorkerPool pool(threads - 1);
        // One set of buffers for each pool thread, picked by the thread number the pool hands
        // over, so encodes measured at the same time do not write to the same ones.
        std::vector<BlockBuffers> buffers(static_cast<size_t>(pool.Threads()));
        for (BlockBuffers& block : buffers)
            if (!AllocateBlockBuffers(block))
                ErrorExit("Malloc error!");
        std::vector<WindowBuffers> windows(static_cast<size_t>(pool.Threads()));
        for (int64_t pos = 0;; ++pos) {
            // Gathered anew at each position, so an encode that has ended or failed costs no
            // further work.
            std::vector<EncodeRun*> active;
            for (const auto& run : runs)
                if (run->active)
                    active.push_back(run.get());
            if (active.empty())
                break;
            // The original's frame, read once for every encode.
            LocatedFrame frame;
            FrameStatus status = original->Locate(pos, frame);
            if (status.Found())
                status = memory.Hold(*original, frame);
            // No frame past position 0 is the original's ordinary end: each run keeps its last
            // good status and its report is finished. No frame at position 0, or another error at
            // any position, fails every encode still active.
            if (!status.Found()) {
                for (EncodeRun* run : active) {
                    run->active = false;
                    if (status.answer == FrameAnswer::NoFrame && pos > 0)
                        continue;
                    run->status = status;
                }
                break;
            }
            // Each item writes to its own run and its thread's buffers, so the workers need no
            // lock.
            pool.Run(static_cast<int64_t>(active.size()), [&](int64_t i, int thread) {
                EncodeRun& run = *active[static_cast<size_t>(i)];
                run.source = PositionSource{};
                run.source.position = pos;
                run.source.orgFrame = pos;
                run.source.recFrame = pos;
                run.status = MeasurePosition(run.sides, run.source, false, buffers[static_cast<size_t>(thread)],
                                             &windows[static_cast<size_t>(thread)], wanted, run.result, run.format);
            });
            // Reports are added to here, after the pool is done, one run after another and in
            // order of position.
            for (EncodeRun* run : active) {
                if (run->status.Found()) {
                    AddReportFrame(run->report, run->settings, run->source, &run->format, metrics, run->result);
                    continue;
                }
                run->active = false;
                // A reconstruction that ends after its first frame is done.
                if (run->status.answer == FrameAnswer::NoFrame && pos > 0)
                    run->status = FrameStatus{};
            }
        }
        for (BlockBuffers& block : buffers)
            ReleaseBlockBuffers(block);
        for (const auto& run : runs) {
            if (!run->status.Found()) {
                // A run that failed midway gets no finished report, even if some of its frames
                // were measured.
                AbandonReport(run->report);
                fail(*run->encode, run->status.message);
                continue;
            }
            // The frames either side still has after the last one reported, so that a difference
            // in length shows in the report.
            run->report.orgFramesLeft = original->FramesAfter(run->report.lastOrgFrame);
            run->report.recFramesLeft = run->sides.rec->FramesAfter(run->report.lastRecFrame);
            run->report.encoded = EncodedSidesOf(run->sides, run->encode->fps.has_value()
                                                                 ? CheckedFrameRate(run->encode->fps)
                                                                 : std::optional<FrameRate>());
            FinishReport(run->report);
            // Frees the encode's source as soon as its report is finished. It has to come after
            // the calls above, which still read the sides.
            run->sides = RunSides{};
        }
    }

    // Failures to open come before failures to measure in the list; sorting by config, then
    // encode, gives an order that does not depend on when each was found.
    std::sort(failures.begin(), failures.end(), [](const EncodeFailure& a, const EncodeFailure& b) {
        return std::tie(a.config, a.encode) < std::tie(b.config, b.encode);
    });
    nlohmann::ordered_json status;
    status["sequence"] = sequence.name;
    status["failed"] = nlohmann::ordered_json::array();
    for (const EncodeFailure& failure : failures)
        status["failed"].push_back({{"config", failure.config}, {"encode", failure.encode}, {"message", failure.message}});
    // Written last, and also when nothing failed, with an empty list. A job that ends early
    // through ErrorExit does not get here, so it writes no status.
    const std::string statusPath = StatusPath(out, index);
    if (!MakeFolders(statusPath) || !WriteDocumentFile(statusPath, status.dump() + "\n"))
        ErrorExit("Can't write file " + statusPath);
    return failures;
}
