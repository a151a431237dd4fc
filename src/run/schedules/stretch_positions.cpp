#include "run/schedules/stretch_positions.h"

#include <algorithm>
#include <memory>
#include <new>

#include "decode/encoded_stretches.h"
#include "input/open_source.h"
#include "measure/pair_sse.h"
#include "measure/pair_windows.h"
#include "run/position/measure_position.h"
#include "run/schedules/parallel_positions.h"
#include "run/position/run_checks.h"
#include "run/schedules/stretch_checks.h"
#include "run/schedules/stretch_sides.h"
#include "run/schedules/stretch_turns.h"

namespace {

struct PositionOutcome {
    PositionSource source;
    FrameStatus status;
    FrameResult result;
    FrameFormat format;
};

// What the worker of one stretch found. Trouble: the stretch failed, or
// gave another count of frames than its packets foretold; its frames and
// those of the stretch before it are then decoded in order instead.
struct StretchOutcome {
    std::vector<PositionOutcome> positions;  // the last may be one that ends the run
    bool trouble = false;
    bool endsRun = false;
    int64_t frames = 0;
    bool haveFirst = false;
    FrameFormat firstFormat;
    bool firstFullRange = false;
};

class StretchRun {
public:
    StretchRun(const RunSettings& settings, const std::vector<Metric>& metrics, RunSides& sides, RunOutputs& outputs,
               const NamePattern& orgPattern, const std::optional<FrameFormat>& givenFormat,
               std::unique_ptr<EncodedStretches> stretches)
        : settings_(settings), metrics_(metrics), sides_(sides), outputs_(outputs), orgPattern_(orgPattern),
          givenFormat_(givenFormat), stretches_(std::move(stretches)), lastPosition_(LastPosition(settings)),
          lastRec_(settings.nStartRec + (lastPosition_ - settings.nStart))
    {
    }

    void Run(int threads)
    {
        threads_ = threads;
        const size_t workers = std::min<size_t>(static_cast<size_t>(threads), static_cast<size_t>(AvailableCpuCount()));
        try {
            turns_.Start(workers, SIZE_MAX, [this](size_t index, StretchOutcome& outcome) {
                if (!Needed(index))
                    return true;
                MeasureStretch(index, outcome);
                return false;
            });
        } catch (const std::system_error&) {
            turns_.Stop();
            ErrorExit("Malloc error!");
        }
        const std::optional<size_t> troubleAt = WriteInOrder();
        turns_.Stop();
        stretches_->StopReading();
        if (troubleAt.has_value()) {
            DecodeInOrderFrom(stretches_->FirstFrame(*troubleAt));
            return;
        }
        if (failed_.has_value())
            ErrorExit(failed_->message);
        FinishSide();
    }

private:
    bool Needed(size_t index) { return StretchNeeded(*stretches_, index, lastRec_); }

    // Decodes a stretch and measures its positions; memory it cannot have
    // sends the run back to one decoder, which tells what memory allows.
    void MeasureStretch(size_t index, StretchOutcome& outcome)
    {
        BlockBuffers buffers;
        if (!AllocateBlockBuffers(buffers)) {
            outcome.trouble = true;
            return;
        }
        WindowBuffers windows;
        try {
            MeasureStretchWith(index, buffers, windows, outcome);
        } catch (const std::bad_alloc&) {
            outcome = StretchOutcome{};
            outcome.trouble = true;
        }
        ReleaseBlockBuffers(buffers);
    }

    void MeasureStretchWith(size_t index, const BlockBuffers& buffers, WindowBuffers& windows,
                            StretchOutcome& outcome)
    {
        std::unique_ptr<FrameSource> stretch;
        if (!stretches_->Open(index, stretch).Found()) {
            outcome.trouble = true;
            return;
        }
        RunSides sides;
        sides.org = MakeFileSource(settings_.orgfile, orgPattern_, givenFormat_, sides_.formatted);
        auto watched = std::make_unique<WatchedSource>(std::move(stretch));
        WatchedSource& rec = *watched;
        sides.rec = ScaledTo(std::move(watched), sides_.scale);
        sides.scale = sides_.scale;
        sides.formatted = sides_.formatted;
        sides.recIsStream = sides.recIsDecoded = true;
        sides.peakRule = sides_.peakRule;
        const int64_t first = stretches_->FirstFrame(index);
        const WindowMetrics wanted = WindowMetricsOf(metrics_);
        bool ended = false;  // a position ended the run
        bool last = false;
        for (int64_t frame = first;; ++frame) {
            // The stretch's own end is the file's only in the last one.
            const EncodedStretches::Extent extent = stretches_->Holds(index, frame - first + 1);
            last = extent.last;
            if (!extent.holds && !last)
                break;
            if (turns_.Stopping()) {
                outcome.trouble = true;
                break;
            }
            const int64_t pos = settings_.nStart + (frame - settings_.nStartRec);
            if (ended || frame < settings_.nStartRec || pos > lastPosition_) {
                // Outside the run: the frame is only decoded, to learn that
                // the stretch holds no damage, and its count of frames.
                if (!DecodeOnly(rec, frame, last, outcome))
                    break;
                continue;
            }
            PositionOutcome position;
            position.source.position = pos;
            position.source.orgFrame = pos;
            position.source.recFrame = frame;
            position.status = MeasurePosition(sides, position.source, pos == settings_.nEnd, buffers, &windows,
                                              wanted, position.result, position.format);
            FrameAnswer answer = FrameAnswer::Found;
            const bool recLocated = rec.TakeLocated(answer);
            if (recLocated && answer == FrameAnswer::Found)
                ++outcome.frames;
            if (recLocated && answer != FrameAnswer::Found) {
                // The stretch's own end is the file's only in the last one.
                if (answer == FrameAnswer::Failed || !last)
                    outcome.trouble = true;
                if (!outcome.trouble) {
                    outcome.positions.push_back(std::move(position));
                    outcome.endsRun = true;
                }
                break;
            }
            const bool ends = !position.status.Found();
            outcome.positions.push_back(std::move(position));
            if (ends)
                outcome.endsRun = ended = true;
        }
        if (!outcome.trouble && !last)
            outcome.trouble = !EndsWithItsSeam(rec, stretches_->Cut(index), outcome.frames, stretches_->SeamFrames());
        outcome.haveFirst = rec.HaveFirst();
        outcome.firstFormat = rec.FirstFormat();
        outcome.firstFullRange = rec.FirstFullRange();
    }

    // Decodes one frame the run does not measure; false where the stretch
    // ends there or fails (the end of the last stretch is no trouble).
    static bool DecodeOnly(WatchedSource& rec, int64_t frame, bool last, StretchOutcome& outcome)
    {
        LocatedFrame located;
        const FrameStatus status = rec.Locate(frame, located);
        FrameAnswer answer;
        rec.TakeLocated(answer);
        if (status.Found()) {
            ++outcome.frames;
            if (rec.Release(located).Found())
                return true;
            outcome.trouble = true;
            return false;
        }
        if (status.answer == FrameAnswer::Failed || !last)
            outcome.trouble = true;
        return false;
    }

    // Asked of each stretch once, in order.
    bool Troubled(size_t index)
    {
        const StretchOutcome& outcome = turns_.Wait(index);
        if (outcome.trouble || (index > 0 && !stretches_->SeamHolds(index)))
            return true;
        return !formats_.Agree(outcome.haveFirst, outcome.firstFormat, outcome.firstFullRange);
    }

    // Writes each stretch's positions once it and the one after it are
    // done without trouble. The stretch whose trouble sends the run back to
    // one decoder, if any.
    std::optional<size_t> WriteInOrder()
    {
        for (size_t index = 0; Needed(index); ++index) {
            if (index == 0 && Troubled(0))
                return 0;
            if (Needed(index + 1) && Troubled(index + 1))
                return index;
            const StretchOutcome& outcome = turns_.Wait(index);
            for (const PositionOutcome& position : outcome.positions) {
                if (!position.status.Found()) {
                    if (!EndsRunToLastFrame(settings_, position.source.position, position.status))
                        failed_ = position.status;
                    break;
                }
                WritePosition(outputs_, settings_, metrics_, position.source,
                              sides_.formatted ? &position.format : nullptr, position.result);
                firstRead_ = firstRead_ < 0 ? position.source.recFrame : firstRead_;
                lastRead_ = position.source.recFrame;
                lastOrgFrame_ = position.source.orgFrame;
            }
            framesSeen_ = stretches_->FirstFrame(index) + outcome.frames;
            lastWritten_ = index;
            const bool ends = outcome.endsRun || failed_.has_value();
            turns_.Written(index);
            if (ends)
                break;
        }
        return std::nullopt;
    }

    // From frame start on, one decoder through the whole file measures the
    // rest of the run, as it would have from the start.
    void DecodeInOrderFrom(int64_t start)
    {
        const int threads = threads_;
        std::unique_ptr<FrameSource> whole;
        const int64_t from = std::max<int64_t>(start, settings_.nStartRec);
        const FrameStatus skipped = OneDecoderBefore(settings_.recfile, settings_.nStartRec, from, whole);
        if (!skipped.Found())
            ErrorExit(skipped.message);
        sides_.rec = std::move(whole);
        MeasurePositionsInParallel(settings_, metrics_, sides_, outputs_, threads,
                                   settings_.nStart + (from - settings_.nStartRec));
    }

    void FinishSide()
    {
        // The original's own side has read nothing: it opens its file at
        // the last frame measured, to tell what follows it.
        if (lastRead_ >= 0) {
            LocatedFrame frame;
            if (sides_.org->Locate(lastOrgFrame_, frame).Found())
                sides_.org->Release(frame);
        }
        // One more frame after the last read, in its stretch or the next.
        bool moreAfterLast = lastRead_ + 1 < framesSeen_;
        if (!moreAfterLast && Needed(lastWritten_ + 1)) {
            const StretchOutcome& next = turns_.Wait(lastWritten_ + 1);
            moreAfterLast = next.frames > 0 || next.trouble;
        }
        sides_.rec = std::make_unique<StretchedSide>(settings_.recfile, std::move(stretches_), firstRead_, lastRead_,
                                                     moreAfterLast, framesSeen_);
    }

    const RunSettings& settings_;
    const std::vector<Metric>& metrics_;
    RunSides& sides_;
    RunOutputs& outputs_;
    const NamePattern& orgPattern_;
    const std::optional<FrameFormat>& givenFormat_;
    std::unique_ptr<EncodedStretches> stretches_;
    const int64_t lastPosition_;
    const int64_t lastRec_;  // the reconstruction's frame at the last position
    StretchTurns<StretchOutcome> turns_;
    int threads_ = 1;
    StretchFormats formats_;  // of the stretches checked so far
    std::optional<FrameStatus> failed_;
    int64_t firstRead_ = -1;
    int64_t lastRead_ = -1;
    int64_t lastOrgFrame_ = -1;
    int64_t framesSeen_ = 0;
    size_t lastWritten_ = 0;
};

}  // namespace

bool MeasurePositionsInStretches(const RunSettings& settings, const std::vector<Metric>& metrics, RunSides& sides,
                                 RunOutputs& outputs, int threads, const NamePattern& orgPattern,
                                 const std::optional<FrameFormat>& givenFormat)
{
    if (!sides.recIsDecoded || sides.orgIsStream || !settings.listfile.empty() || !sides.formatted)
        return false;
    std::unique_ptr<EncodedStretches> stretches;
    if (!OpenEncodedStretches(settings.recfile, stretches).Found() || !stretches->Splits())
        return false;
    StretchRun run(settings, metrics, sides, outputs, orgPattern, givenFormat, std::move(stretches));
    run.Run(threads);
    return true;
}
