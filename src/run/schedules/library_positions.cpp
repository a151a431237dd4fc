#include "run/schedules/library_positions.h"

#include <algorithm>
#include <memory>
#include <new>
#include <system_error>

#include "input/open_source.h"
#include "measure/pair_sse.h"
#include "measure/pair_windows.h"
#include "run/schedules/library_feed.h"
#include "run/schedules/library_reader.h"
#include "run/position/measure_position.h"
#include "run/position/run_checks.h"
#include "run/schedules/stretch_turns.h"

namespace {

// Positions of one context, where contexts run at once: at least enough
// that the frames around each one, measured twice, cost little, at most
// enough for two stretches a thread, so that a short run keeps every
// thread busy. Where a stretch ends changes no value.
constexpr int64_t kLeastStretchPositions = 16;
constexpr int64_t kMostStretchPositions = 64;

FrameStatus Failure(std::string message)
{
    return {FrameAnswer::Failed, std::move(message)};
}

// Writes the positions in order; true where the run goes on past them.
bool WriteMeasured(const RunSettings& settings, const std::vector<Metric>& metrics, const RunSides& sides,
                   RunOutputs& outputs, const std::vector<Measured>& positions, std::optional<FrameStatus>& failed)
{
    for (const Measured& position : positions) {
        if (!position.status.Found()) {
            if (!EndsRunToLastFrame(settings, position.source.position, position.status))
                failed = position.status;
            return false;
        }
        WritePosition(outputs, settings, metrics, position.source, sides.formatted ? &position.format : nullptr,
                      position.result);
    }
    return true;
}

// Every position in order, into one context on libvmaf's own threads; on
// more than one, a reader takes the positions a few ahead on a thread of
// its own, so that decoding and reading go on beside libvmaf's measuring.
void MeasureInOneContext(const RunSettings& settings, const std::vector<Metric>& metrics, RunSides& sides,
                         RunOutputs& outputs, int threads, LibraryMeter& meter)
{
    Measuring measuring(metrics);
    std::vector<Measured> positions;
    if (threads > 1) {
        PositionReader reader(settings, metrics, sides, outputs);
        while (TakenPosition* taken = reader.Next()) {
            Measured& position = positions.emplace_back(std::move(taken->position));
            if (position.status.Found())
                position.status =
                    Feed(meter, position, static_cast<unsigned>(threads), measuring, taken->org, taken->rec);
            reader.Done();
            if (!position.status.Found())
                break;
        }
    } else {
        const int64_t lastPosition = LastPosition(settings);
        int64_t recNo = settings.nStartRec;
        int32_t listNo = 0;
        for (int64_t pos = settings.nStart; pos <= lastPosition; ++pos, ++recNo) {
            Measured& position = positions.emplace_back();
            const std::string listError = PositionFrames(settings, outputs, pos, recNo, listNo, position.source);
            position.status = listError.empty() ? TakePosition(sides, settings, true, measuring, position)
                                                : Failure(listError);
            if (position.status.Found())
                position.status = Feed(meter, position, 0, measuring);
            if (!position.status.Found())
                break;
        }
    }
    std::optional<FrameStatus> failed;
    FrameStatus values = TakeValues(measuring, positions, 0);
    if (values.Found() && measuring.context != nullptr)
        values = measuring.context->Aggregates(outputs.report.libraryAggregates);
    if (!values.Found())
        ErrorExit(values.message);
    WriteMeasured(settings, metrics, sides, outputs, positions, failed);
    if (failed.has_value())
        ErrorExit(failed->message);
}

// What the thread of one stretch found.
struct StretchOutcome {
    std::vector<Measured> positions;  // the last may be one that ends the run
    FrameStatus values;               // libvmaf's own failure, where it had one
};

// Stretches of positions measured at once, each by a context of its own.
class StretchedRun {
public:
    StretchedRun(const RunSettings& settings, const std::vector<Metric>& metrics, const RunSides& sides,
                 RunOutputs& outputs, LibraryMeter& meter, int reach, const NamePattern& orgPattern,
                 const NamePattern& recPattern, const std::optional<FrameFormat>& givenFormat)
        : settings_(settings), metrics_(metrics), sides_(sides), outputs_(outputs), meter_(meter), reach_(reach),
          orgPattern_(orgPattern), recPattern_(recPattern), givenFormat_(givenFormat),
          lastPosition_(LastPosition(settings))
    {
    }

    void Run(int threads)
    {
        const size_t workers = std::min<size_t>(static_cast<size_t>(threads), static_cast<size_t>(AvailableCpuCount()));
        const int64_t positions = PositionsExpected();
        stretchPositions_ = std::clamp<int64_t>((positions + 2 * static_cast<int64_t>(workers) - 1) /
                                                    (2 * static_cast<int64_t>(workers)),
                                                kLeastStretchPositions, kMostStretchPositions);
        const auto stretches =
            static_cast<size_t>((lastPosition_ - settings_.nStart + stretchPositions_) / stretchPositions_);
        try {
            turns_.Start(workers, stretches, [this](size_t index, StretchOutcome& outcome) {
                try {
                    MeasureStretch(index, outcome);
                } catch (const std::bad_alloc&) {
                    outcome.positions.clear();
                    outcome.values = Failure("Malloc error!");
                }
                // A stretch that ends the run is the last one needed.
                return !outcome.positions.empty() && !outcome.positions.back().status.Found();
            });
        } catch (const std::system_error&) {
            turns_.Stop();
            ErrorExit("Malloc error!");
        }
        std::optional<FrameStatus> failed = WriteInOrder();
        turns_.Stop();
        if (failed.has_value())
            ErrorExit(failed->message);
        FinishSides();
    }

private:
    // The positions the run will measure, as far as the original's length
    // tells: a run to the last frame has no end of its own.
    int64_t PositionsExpected() const
    {
        int64_t positions = lastPosition_ - settings_.nStart + 1;
        std::unique_ptr<FrameSource> original =
            MakeFileSource(settings_.orgfile, orgPattern_, givenFormat_, sides_.formatted);
        LocatedFrame frame;
        if (original->Locate(settings_.nStart, frame).Found()) {
            original->Release(frame);
            const std::optional<int64_t> after = original->FramesAfter(settings_.nStart);
            if (after.has_value())
                positions = std::min(positions, *after + 1);
        }
        return positions;
    }

    // Reads the stretch's positions, and those its metrics reach around it,
    // through sides of its own.
    void MeasureStretch(size_t index, StretchOutcome& outcome)
    {
        RunSides sides;
        sides.org = MakeFileSource(settings_.orgfile, orgPattern_, givenFormat_, sides_.formatted);
        sides.rec = ScaledTo(MakeFileSource(settings_.recfile, recPattern_, CheckedRecFormat(settings_.recSize, givenFormat_),
                                            sides_.formatted),
                             sides_.scale);
        sides.scale = sides_.scale;
        sides.formatted = sides_.formatted;
        sides.peakRule = sides_.peakRule;
        Measuring measuring(metrics_);
        const int64_t first = settings_.nStart + static_cast<int64_t>(index) * stretchPositions_;
        const int64_t end = std::min(first + stretchPositions_, lastPosition_ + 1);
        const int64_t from = std::max<int64_t>(settings_.nStart, first - reach_);
        const int64_t to = std::min(end + reach_, lastPosition_ + 1);
        unsigned firstMeasured = 0;
        for (int64_t pos = from; pos < to; ++pos) {
            const bool measure = pos >= first && pos < end;
            if (pos == first)
                firstMeasured = measuring.fed;
            Measured position;
            position.source.position = pos;
            position.source.orgFrame = pos;
            position.source.recFrame = settings_.nStartRec + (pos - settings_.nStart);
            position.status = TakePosition(sides, settings_, measure, measuring, position);
            if (position.status.Found())
                position.status = Feed(meter_, position, 0, measuring);
            const bool found = position.status.Found();
            if (measure)
                outcome.positions.push_back(std::move(position));
            // Past a frame that cannot be had, no frame is measured: the
            // run ends there.
            if (!found)
                break;
        }
        outcome.values = TakeValues(measuring, outcome.positions, firstMeasured);
    }

    // The run's own sides have read nothing, each stretch reading through
    // sides of its own: they open their files at the last frames measured,
    // to tell the report what follows them.
    void FinishSides()
    {
        if (!wroteAny_)
            return;
        for (const auto& [side, frameNumber] : {std::pair{sides_.org.get(), outputs_.report.lastOrgFrame},
                                                 std::pair{sides_.rec.get(), outputs_.report.lastRecFrame}}) {
            LocatedFrame frame;
            if (side->Locate(frameNumber, frame).Found())
                side->Release(frame);
        }
    }

    std::optional<FrameStatus> WriteInOrder()
    {
        std::optional<FrameStatus> failed;
        for (size_t index = 0; index < turns_.Limit(); ++index) {
            const StretchOutcome& outcome = turns_.Wait(index);
            if (!outcome.values.Found())
                return outcome.values;
            const bool goesOn = WriteMeasured(settings_, metrics_, sides_, outputs_, outcome.positions, failed);
            wroteAny_ = wroteAny_ || (!outcome.positions.empty() && outcome.positions.front().status.Found());
            turns_.Written(index);
            if (!goesOn)
                break;
        }
        return failed;
    }

    const RunSettings& settings_;
    const std::vector<Metric>& metrics_;
    const RunSides& sides_;
    RunOutputs& outputs_;
    LibraryMeter& meter_;
    const int reach_;
    const NamePattern& orgPattern_;
    const NamePattern& recPattern_;
    const std::optional<FrameFormat>& givenFormat_;
    const int64_t lastPosition_;
    int64_t stretchPositions_ = kMostStretchPositions;
    bool wroteAny_ = false;
    StretchTurns<StretchOutcome> turns_;
};

}  // namespace

void MeasureWithLibrary(const RunSettings& settings, const std::vector<Metric>& metrics, RunSides& sides,
                        RunOutputs& outputs, int threads, LibraryMeter& meter, const NamePattern& orgPattern,
                        const NamePattern& recPattern, const std::optional<FrameFormat>& givenFormat)
{
    // libvmaf's own threads share one context well (5.5 times one thread's
    // speed at 8, 1080p, AMD EPYC), better than contexts of one thread
    // each; but seqmeter's MS-SSIM beside it would then be measured on the
    // thread that feeds it, and hold it up (11.3 s against 4.0 s in
    // stretches; SSIM, three times cheaper, does not).
    const std::optional<int> reach = meter.Reach();
    const bool atRandom = !sides.orgIsStream && !sides.recIsStream && settings.listfile.empty();
    if (threads > 1 && atRandom && reach.has_value() && HasMetric(metrics, Metric::Msssim)) {
        StretchedRun run(settings, metrics, sides, outputs, meter, *reach, orgPattern, recPattern, givenFormat);
        run.Run(threads);
        return;
    }
    MeasureInOneContext(settings, metrics, sides, outputs, threads, meter);
}
