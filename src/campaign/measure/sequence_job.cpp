#include "campaign/measure/sequence_job.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <map>
#include <memory>
#include <thread>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include "campaign/files/campaign_locks.h"
#include "campaign/files/input_record.h"
#include "campaign/measure/memory_frame.h"
#include "common/file_path.h"
#include "common/settings.h"
#include "common/worker_pool.h"
#include "format/name_pattern.h"
#include "decode/encoded_source.h"
#include "decode/scaled_source.h"
#include "input/open_source.h"
#include "measure/pair_sse.h"
#include "measure/pair_windows.h"
#include "output/document_file.h"
#include "output/report.h"
#include "run/schedules/library_feed.h"
#include "run/position/measure_position.h"
#include "run/position/run_checks.h"
#include "run/position/run_sides.h"

namespace {

// One encode being measured: its source, its sides and its report.
struct EncodeRun {
    const CampaignEncode* encode = nullptr;
    std::string reportPath;
    RunSettings settings;
    RunSides sides;
    RunReport report;
    PositionSource source;
    FrameResult result;
    FrameFormat format;
    FrameStatus status;
    int64_t frames = 0;  // positions measured
    bool active = true;
    std::unique_ptr<MemoryFrame> heldOriginal;
    std::shared_ptr<ScaleTarget> scale;  // an encode of a rung's
};

using EncodeRuns = std::vector<std::unique_ptr<EncodeRun>>;

// What one job works on, and what went wrong so far.
struct SequenceJob {
    const CampaignSequence& sequence;
    const OutLayout& layout;
    std::string metricsText;
    std::vector<Metric> metrics;
    std::optional<FrameFormat> format;
    std::vector<EncodeFailure> failures;
    std::unique_ptr<LibraryMeter> meter;  // where libvmaf's metrics are asked for
    std::string vmafModel;                // -V
    std::string scaleFilter;              // -Z: how an encode of a rung is scaled up
    // Where the manifest is OUT's own copy (an encode campaign's), its
    // frames name their files as it writes them, relative to OUT: the
    // reports then hold no path of OUT itself, wherever it is.
    bool namesWithinOut = false;

    void Fail(const CampaignEncode& encode, const std::string& message)
    {
        failures.push_back({sequence.name, encode.config, encode.path, message});
    }
};

// The record of an encode's inputs as the job's hashes give them.
nlohmann::ordered_json RecordOf(const SequenceJob& job, const CampaignEncode& encode, ContentHashes& hashes)
{
    nlohmann::ordered_json inputs = InputsRecord(job.sequence, encode, job.metricsText, &hashes);
    // A report of another model is not current; reports of none keep
    // their record as it was.
    if (!job.vmafModel.empty())
        inputs["vmaf_model"] = job.vmafModel;
    if (encode.rung.has_value())
        inputs["scale"] = job.scaleFilter;
    return inputs;
}

bool FileIsThere(const std::string& path)
{
    return access(path.c_str(), F_OK) == 0;
}

// The encodes still to measure. A report that records the same inputs,
// content hashes and all, is kept; any other is removed first, so that a
// failed measurement leaves none to be taken for current. Only the files
// of an encode that has a report are hashed here, files at once on the
// job's threads: the others' hashes come from the reads that measure them.
EncodeRuns PendingRuns(const SequenceJob& job, int threads, ContentHashes& hashes)
{
    std::vector<std::pair<std::string, bool>> files;
    for (const CampaignEncode& encode : job.sequence.encodes)
        if (FileIsThere(job.layout.Report(job.sequence, encode)))
            files.emplace_back(encode.file, encode.encoded);
    if (!files.empty())
        files.emplace_back(job.sequence.originalFile, false);
    hashes.TakeAtOnce(files, threads);
    EncodeRuns runs;
    for (const CampaignEncode& encode : job.sequence.encodes) {
        auto run = std::make_unique<EncodeRun>();
        run->encode = &encode;
        run->reportPath = job.layout.Report(job.sequence, encode);
        if (FileIsThere(run->reportPath)) {
            if (ReportIsCurrent(run->reportPath, RecordOf(job, encode, hashes)))
                continue;
            if (unlink(run->reportPath.c_str()) != 0 && errno != ENOENT)
                ErrorExit("Can't remove file " + run->reportPath);
        }
        runs.push_back(std::move(run));
    }
    return runs;
}

// The hashes of the files a job measures, taken while it measures them:
// a file read through this process's own reads (the original, raw and
// YUV4MPEG2 encodes) from those reads; a compressed encode, which its
// decoder's library reads, and whose MD5 is wanted too, by a thread of
// its own beside the measuring threads (bitstreams are small beside the
// frames decoded from them).
struct MeasuredHashes {
    std::map<std::string, std::unique_ptr<TappedDigests>> tapped;
    std::vector<std::string> bitstreams;
    std::vector<FileDigests> bitstreamDigests;
    std::thread bitstreamThread;
};

void StartHashes(const SequenceJob& job, const EncodeRuns& runs, ContentHashes& hashes, MeasuredHashes& measured)
{
    const auto wanted = [&](const std::string& file, bool withMd5) {
        if (hashes.Has(file) || measured.tapped.count(file) != 0)
            return false;
        if (std::optional<FileDigests> known = KnownDigests(file, withMd5)) {
            hashes.Adopt(file, std::move(*known));
            return false;
        }
        return true;
    };
    if (!runs.empty() && wanted(job.sequence.originalFile, false))
        measured.tapped[job.sequence.originalFile] = TappedDigests::Tap(job.sequence.originalFile, false);
    for (const auto& run : runs) {
        const CampaignEncode& encode = *run->encode;
        if (!wanted(encode.file, encode.encoded))
            continue;
        if (encode.encoded) {
            if (std::find(measured.bitstreams.begin(), measured.bitstreams.end(), encode.file) ==
                measured.bitstreams.end())
                measured.bitstreams.push_back(encode.file);
        } else {
            measured.tapped[encode.file] = TappedDigests::Tap(encode.file, false);
        }
    }
    measured.bitstreamDigests.resize(measured.bitstreams.size());
    if (!measured.bitstreams.empty())
        measured.bitstreamThread = std::thread([&measured] {
            for (size_t k = 0; k < measured.bitstreams.size(); ++k)
                measured.bitstreamDigests[k] = ContentDigests(measured.bitstreams[k], true);
        });
}

// Once the job has measured: what no measuring read reached is read now,
// files at once, and every report is given its inputs' record.
void FinishHashes(const SequenceJob& job, EncodeRuns& runs, ContentHashes& hashes, MeasuredHashes& measured,
                  int threads)
{
    if (measured.bitstreamThread.joinable())
        measured.bitstreamThread.join();
    for (size_t k = 0; k < measured.bitstreams.size(); ++k)
        hashes.Adopt(measured.bitstreams[k], std::move(measured.bitstreamDigests[k]));
    std::vector<std::pair<const std::string*, TappedDigests*>> tapped;
    for (auto& [file, digests] : measured.tapped)
        tapped.emplace_back(&file, digests.get());
    std::vector<FileDigests> digests(tapped.size());
    WorkerPool pool(std::min(threads, static_cast<int>(tapped.size())) - 1);
    pool.Run(static_cast<int64_t>(tapped.size()), [&](int64_t k, int) {
        const auto index = static_cast<size_t>(k);
        if (tapped[index].second != nullptr)
            digests[index] = tapped[index].second->Finish();
    });
    for (size_t k = 0; k < tapped.size(); ++k)
        hashes.Adopt(*tapped[k].first, std::move(digests[k]));
    measured.tapped.clear();
    for (const auto& run : runs)
        run->report.summaryExtra = ",\"campaign\":" + RecordOf(job, *run->encode, hashes).dump();
}

// The original's frame format: the manifest's, else its first frame's.
std::optional<FrameFormat> OriginalFormat(const SequenceJob& job)
{
    if (job.format.has_value())
        return job.format;
    std::unique_ptr<FrameSource> original =
        MakeFileSource(job.sequence.originalFile, PlainName(job.sequence.originalFile), job.format, true);
    LocatedFrame first;
    if (!original->Locate(0, first).Found())
        return std::nullopt;
    original->Release(first);
    return first.format;
}

// Opens each encode's reconstruction and report; an encode that cannot be
// opened is a failure and is left out. Each decoder runs on one thread,
// the only count whose messages tell damage: the job's threads go to
// the encodes' decoding and measuring side by side.
EncodeRuns OpenRuns(SequenceJob& job, EncodeRuns runs)
{
    // Encodes of a rung are scaled to the original's size, looked up once.
    const bool rungs = std::any_of(runs.begin(), runs.end(), [](const auto& run) { return run->encode->rung.has_value(); });
    const std::optional<FrameFormat> original = rungs ? OriginalFormat(job) : std::nullopt;
    EncodeRuns opened;
    for (auto& run : runs) {
        const CampaignEncode& encode = *run->encode;
        if (!MakeParentFolders(run->reportPath))
            ErrorExit("Can't write file " + run->reportPath);
        std::unique_ptr<FrameSource> rec;
        if (encode.encoded) {
            const FrameStatus status = OpenEncodedSource(encode.file, 1, false, rec);
            if (!status.Found()) {
                job.Fail(encode, status.message);
                continue;
            }
        } else {
            std::optional<FrameFormat> format = job.format;
            // A raw encode of a rung has the original's pixel format at its rung's size.
            if (format.has_value() && encode.rung.has_value() &&
                !MakeFrameFormat(encode.rung->width, encode.rung->height, format->layout, format->bitDepth, *format)) {
                job.Fail(encode, "Encode " + encode.path + ": rung " + encode.rung->name + " is no frame size");
                continue;
            }
            rec = MakeFileSource(encode.file, PlainName(encode.file), format, true);
        }
        if (encode.rung.has_value()) {
            if (!original.has_value()) {
                job.Fail(encode, "Can't read original " + job.sequence.original);
                continue;
            }
            run->scale = MakeScaleTarget(job.scaleFilter, original->width, original->height);
            rec = ScaledTo(std::move(rec), run->scale);
        }
        run->settings.nStart = 0;
        run->settings.nEnd = kAllFrames;
        run->settings.orgfile = job.sequence.original;
        run->settings.recfile = encode.path;
        run->settings.reportfile = run->reportPath;
        run->settings.metrics = job.metricsText;
        run->sides.rec = std::move(rec);
        run->sides.formatted = true;
        run->sides.recIsStream = encode.encoded;
        run->sides.recIsDecoded = encode.encoded;
        run->report = OpenReport(run->reportPath);
        if (job.meter != nullptr)
            run->report.librarySettings = LibrarySettingsRecord(*job.meter);
        opened.push_back(std::move(run));
    }
    return opened;
}

// A frame's record of the files it was read from.
PositionSource Named(const SequenceJob& job, const EncodeRun& run, PositionSource source)
{
    if (job.namesWithinOut) {
        source.orgFile = job.sequence.original;
        source.recFile = run.encode->path;
    }
    return source;
}

// The original's frame at pos, read whole for the run. False where the
// original has no more: the run ends there, failed where the original broke
// or is shorter than the manifest's frames.
bool HoldOriginal(const SequenceJob& job, FrameSource& original, MemoryFrame& memory, int64_t pos, EncodeRun& run)
{
    LocatedFrame frame;
    FrameStatus status = original.Locate(pos, frame);
    if (status.Found())
        status = memory.Hold(original, frame);
    if (status.Found())
        return true;
    if (status.answer == FrameAnswer::NoFrame && pos > 0 && job.sequence.frames.has_value())
        status = {FrameAnswer::Failed, "Original " + job.sequence.original + " has " + std::to_string(pos) +
                                           " frames, fewer than the " + std::to_string(*job.sequence.frames) +
                                           " the manifest measures"};
    run.active = false;
    if (status.answer != FrameAnswer::NoFrame || pos == 0)
        run.status = status;
    return false;
}

// Measures one encode position by position against the original's frames,
// read by a side of its own: an encode is a unit of work for one thread,
// which waits for no other encode's decoder.
void MeasureRun(const SequenceJob& job, EncodeRun& run, const BlockBuffers& buffers, WindowBuffers& windows)
{
    std::unique_ptr<FrameSource> original =
        MakeFileSource(job.sequence.originalFile, PlainName(job.sequence.originalFile), job.format, true);
    // The original's frame stays held until the report is written, which
    // reads its frame rate.
    run.heldOriginal = std::make_unique<MemoryFrame>();
    MemoryFrame& memory = *run.heldOriginal;
    run.sides.org = std::make_unique<MemoryFrameView>(memory);
    const WindowMetrics wanted = WindowMetricsOf(job.metrics);
    const int64_t last = job.sequence.frames.value_or(INT64_MAX);
    for (int64_t pos = 0; pos < last && HoldOriginal(job, *original, memory, pos, run); ++pos) {
        run.source = PositionSource{};
        run.source.position = pos;
        run.source.orgFrame = pos;
        run.source.recFrame = pos;
        run.status = MeasurePosition(run.sides, run.source, false, buffers, &windows, wanted, run.result, run.format);
        if (run.status.Found()) {
            AddReportFrame(run.report, run.settings, Named(job, run, run.source), &run.format, job.metrics,
                           run.result);
            ++run.frames;
            continue;
        }
        run.active = false;
        // A reconstruction that ends after its first frame is checked for
        // its length once the original's is known.
        if (run.status.answer == FrameAnswer::NoFrame && pos > 0)
            run.status = FrameStatus{};
        break;
    }
    if (run.status.Found())
        run.report.orgFramesLeft = original->FramesAfter(run.report.lastOrgFrame);
}

// Measures one encode as MeasureRun does, each position also given to a
// libvmaf context of its own, on this thread; the report takes the
// positions once the context gives their values.
void MeasureRunWithLibrary(const SequenceJob& job, EncodeRun& run)
{
    std::unique_ptr<FrameSource> original =
        MakeFileSource(job.sequence.originalFile, PlainName(job.sequence.originalFile), job.format, true);
    run.heldOriginal = std::make_unique<MemoryFrame>();
    MemoryFrame& memory = *run.heldOriginal;
    run.sides.org = std::make_unique<MemoryFrameView>(memory);
    Measuring measuring(job.metrics);
    std::vector<Measured> positions;
    const int64_t last = job.sequence.frames.value_or(INT64_MAX);
    for (int64_t pos = 0; pos < last && HoldOriginal(job, *original, memory, pos, run); ++pos) {
        Measured& position = positions.emplace_back();
        position.source.position = pos;
        position.source.orgFrame = pos;
        position.source.recFrame = pos;
        position.status = TakePosition(run.sides, run.settings, true, measuring, position);
        if (position.status.Found())
            position.status = Feed(*job.meter, position, 0, measuring);
        if (position.status.Found())
            continue;
        run.active = false;
        run.status = position.status.answer == FrameAnswer::NoFrame && pos > 0 ? FrameStatus{} : position.status;
        positions.pop_back();
        break;
    }
    FrameStatus values = TakeValues(measuring, positions, 0);
    if (values.Found() && measuring.context != nullptr)
        values = measuring.context->Aggregates(run.report.libraryAggregates);
    if (!values.Found()) {
        run.status = values;
        return;
    }
    for (const Measured& position : positions) {
        AddReportFrame(run.report, run.settings, Named(job, run, position.source), &position.format, job.metrics,
                       position.result);
        ++run.frames;
    }
    if (run.status.Found())
        run.report.orgFramesLeft = original->FramesAfter(run.report.lastOrgFrame);
}

// Measures every encode, the encodes shared among the threads as they come
// free.
void MeasureRuns(SequenceJob& job, const EncodeRuns& runs, int threads)
{
    WorkerPool pool(threads - 1);
    std::vector<BlockBuffers> buffers(static_cast<size_t>(pool.Threads()));
    for (BlockBuffers& block : buffers)
        if (!AllocateBlockBuffers(block))
            ErrorExit("Malloc error!");
    std::vector<WindowBuffers> windows(static_cast<size_t>(pool.Threads()));
    pool.Run(static_cast<int64_t>(runs.size()), [&](int64_t i, int thread) {
        EncodeRun& run = *runs[static_cast<size_t>(i)];
        if (job.meter != nullptr)
            MeasureRunWithLibrary(job, run);
        else
            MeasureRun(job, run, buffers[static_cast<size_t>(thread)], windows[static_cast<size_t>(thread)]);
    });
    for (BlockBuffers& block : buffers)
        ReleaseBlockBuffers(block);
}

// The frames a source has from pos on, read to its end, where it has one
// (an encode that runs on is a failure, so the time is spent only then).
// Located one by one: a decoder asked whether more follows would have
// taken the next frame already.
std::optional<int64_t> FramesOnward(FrameSource& source, int64_t pos)
{
    LocatedFrame frame;
    int64_t count = 0;
    for (;; ++count) {
        FrameStatus status = source.Locate(pos + count, frame);
        if (status.answer == FrameAnswer::NoFrame)
            return count;
        if (status.Found())
            status = source.Release(frame);
        if (!status.Found())
            return std::nullopt;
    }
}

// An encode must show every frame of its original (or the manifest's
// frames first of them): one that ends early, drops a frame or runs on
// would be measured against the wrong frames or over fewer.
std::string LengthFault(const SequenceJob& job, EncodeRun& run)
{
    const std::string& name = run.encode->path;
    if (run.scale != nullptr) {
        const std::lock_guard<std::mutex> lock(run.scale->mutex);
        const std::optional<FrameFormat>& own = run.scale->recFormat;
        if (own.has_value() && (own->width != run.encode->rung->width || own->height != run.encode->rung->height))
            return "Encode " + name + " is " + std::to_string(own->width) + "x" + std::to_string(own->height) +
                   ", not its rung " + run.encode->rung->name;
    }
    const std::optional<int64_t> frames = job.sequence.frames;
    if (frames.has_value())
        return run.frames < *frames ? "Encode " + name + " has " + std::to_string(run.frames) + " frames, fewer than the " +
                                          std::to_string(*frames) + " the manifest measures"
                                    : "";
    const std::optional<int64_t> originalLeft = run.report.orgFramesLeft;
    const std::optional<int64_t> encodeLeft = FramesOnward(*run.sides.rec, run.frames);
    if (originalLeft == 0 && encodeLeft == 0)
        return "";
    const auto count = [&run](const std::optional<int64_t>& left, const char* unknown) {
        return left.has_value() ? std::to_string(run.frames + *left) : std::string(unknown);
    };
    if (originalLeft != 0)
        return "Encode " + name + " has " + std::to_string(run.frames) + " frames, its original " +
               count(originalLeft, "more");
    return "Encode " + name + " has " + count(encodeLeft, "more") + " frames, its original " +
           std::to_string(run.frames);
}

// Writes the report of every run that measured its encode whole.
void FinishRuns(SequenceJob& job, EncodeRuns& runs)
{
    for (const auto& run : runs) {
        std::string fault = run->status.Found() ? LengthFault(job, *run) : run->status.message;
        if (!fault.empty()) {
            AbandonReport(run->report);
            job.Fail(*run->encode, fault);
            continue;
        }
        run->report.recFramesLeft = run->sides.rec->FramesAfter(run->report.lastRecFrame);
        run->report.scaleSummary = ScaleSummary(run->scale);
        run->report.encoded = EncodedSidesOf(
            run->sides, run->encode->fps.has_value() ? CheckedFrameRate(run->encode->fps) : std::optional<FrameRate>());
        FinishReport(run->report);
        run->sides = RunSides{};
    }
}

}  // namespace

std::vector<EncodeFailure> RunSequenceJob(const Manifest& manifest, const OutLayout& layout, size_t index,
                                          int threads, const std::string& metricsText, const std::string& vmafModel,
                                          const std::optional<JobPlace>& place, const std::string& scaleFilter)
{
    SequenceJob job{manifest.sequences[index], layout, metricsText, {}, {}, {}, {}, {}, scaleFilter, {}};
    std::string why;
    if (!ParseMetrics(metricsText, job.metrics, why))
        ErrorExit("Unsupported metrics " + metricsText + ": " + why);
    job.meter = CheckedLibraryMeter(job.metrics, vmafModel);
    job.vmafModel = vmafModel;
    job.namesWithinOut = SameFile(IdentifyFile(manifest.path), IdentifyFile(layout.ManifestCopy()));
    if (job.sequence.format.has_value())
        job.format = CheckedFrameFormat(job.sequence.format);
    const JobPlace own = place.value_or(JobPlace{layout.JobLock(index), layout.JobStatus(index)});
    HoldSequenceLock(layout, own.lock, job.sequence.name);
    ContentHashes hashes;
    EncodeRuns runs = PendingRuns(job, threads, hashes);
    MeasuredHashes measuredHashes;
    StartHashes(job, runs, hashes, measuredHashes);
    runs = OpenRuns(job, std::move(runs));
    if (!runs.empty())
        MeasureRuns(job, runs, threads);
    FinishHashes(job, runs, hashes, measuredHashes, threads);
    if (!runs.empty())
        FinishRuns(job, runs);
    WriteJobStatus(own.status, job.sequence.name, job.failures);
    return job.failures;
}

void WriteJobStatus(const std::string& path, const std::string& sequence, std::vector<EncodeFailure> failures)
{
    std::sort(failures.begin(), failures.end(), [](const EncodeFailure& a, const EncodeFailure& b) {
        return std::tie(a.config, a.encode) < std::tie(b.config, b.encode);
    });
    nlohmann::ordered_json status;
    status["sequence"] = sequence;
    status["failed"] = nlohmann::ordered_json::array();
    for (const EncodeFailure& failure : failures)
        status["failed"].push_back({{"config", failure.config}, {"encode", failure.encode}, {"message", failure.message}});
    if (!MakeParentFolders(path) || !WriteDocumentFile(path, status.dump() + "\n"))
        ErrorExit("Can't write file " + path);
}

std::optional<JobStatus> ReadJobStatus(const std::string& path)
{
    std::ifstream stream(path, std::ios::binary);
    const nlohmann::json status = stream ? nlohmann::json::parse(stream, nullptr, false) : nlohmann::json();
    if (!status.is_object() || !status.contains("failed") || !status["failed"].is_array())
        return std::nullopt;
    JobStatus read;
    read.sequence = status.value("sequence", "");
    for (const nlohmann::json& failure : status["failed"])
        if (failure.is_object())
            read.failures.push_back({read.sequence, failure.value("config", ""), failure.value("encode", ""),
                                     failure.value("message", "")});
    return read;
}
