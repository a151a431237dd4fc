#include "run/schedules/decoded_ahead.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <vector>

#include "decode/encoded_stretches.h"
#include "decode/scaled_source.h"
#include "input/frame_messages.h"
#include "run/position/run_checks.h"
#include "run/position/run_outputs.h"
#include "run/schedules/stretch_checks.h"
#include "run/schedules/stretch_sides.h"
#include "run/schedules/stretch_turns.h"

namespace {

// The decoded frames a stretch holds, at most: more than a second of
// 1080p at 30 frames a second. A file whose second stretch is longer (a
// keyframe every few seconds) is decoded by one decoder instead.
constexpr int64_t kMostStretchBytes = int64_t{128} << 20;

struct AheadFrame {
    int64_t number = 0;
    FrameFormat format;
    bool fullRange = false;
    std::vector<uint8_t> bytes;
};

// One stretch as its worker decodes it, under the source's lock.
struct Lane {
    std::deque<AheadFrame> frames;  // the run's, decoded and not yet taken
    int64_t heldBytes = 0;
    int64_t given = 0;  // its own frames decoded so far
    bool ownDone = false;  // every frame of its own decoded, or a failure
    bool closed = false;  // its decoder closed, the seam past it decoded and recorded
    bool trouble = false;  // failed, gave another count than foretold, or its seam did
    bool tooLong = false;  // holds more than kMostStretchBytes of the run's frames
    bool last = false;  // the file's last stretch
    bool haveFirst = false;
    FrameFormat firstFormat;
    bool firstFullRange = false;
};

struct NoOutcome {};

class AheadSource;

// The sources decoding ahead: a run that ends through ErrorExit, on the
// original's side say, stops their threads before the process ends, so
// that none is still decoding as the libraries' state is torn down.
std::mutex& LiveLock()
{
    static std::mutex lock;
    return lock;
}

std::vector<AheadSource*>& LiveSources()
{
    static std::vector<AheadSource*> sources;
    return sources;
}

void StopLiveSources();

class AheadSource final : public FrameSource {
public:
    AheadSource(std::string name, std::unique_ptr<EncodedStretches> stretches, int64_t firstFrame, int64_t lastFrame)
        : name_(std::move(name)), stretches_(std::move(stretches)), first_(firstFrame), last_(lastFrame),
          seamFrames_(stretches_->SeamFrames())
    {
    }

    ~AheadSource() override
    {
        {
            const std::lock_guard<std::mutex> lock(LiveLock());
            std::vector<AheadSource*>& live = LiveSources();
            live.erase(std::remove(live.begin(), live.end(), this), live.end());
        }
        Stop();
    }
    AheadSource(const AheadSource&) = delete;
    AheadSource& operator=(const AheadSource&) = delete;

    // Throws std::system_error where a thread cannot be created.
    void Start(size_t workers)
    {
        static const bool hooked = (AtErrorExit(StopLiveSources), true);
        (void)hooked;
        {
            const std::lock_guard<std::mutex> lock(LiveLock());
            LiveSources().push_back(this);
        }
        // The stretch the run is in, and those the workers decode while
        // the run is in the one before theirs.
        turns_.Start(
            workers, SIZE_MAX,
            [this](size_t index, NoOutcome&) {
                if (!Needed(index))
                    return true;
                DecodeStretch(index);
                return false;
            },
            workers + 2);
    }

    bool HasOwnFormat() const override { return true; }

    FrameStatus Locate(int64_t frameNumber, LocatedFrame& frame) override
    {
        if (whole_ != nullptr || finished_ != nullptr)
            return Side().Locate(frameNumber, frame);
        for (;;) {
            if (!entered_) {
                if (!Needed(at_) || !Enter())
                    return FallBack(frameNumber, frame);
                entered_ = true;
            }
            switch (Take(frameNumber)) {
                case Taken::Frame:
                    return Hand(frameNumber, frame);
                case Taken::Trouble:
                    return FallBack(frameNumber, frame);
                case Taken::End:
                    break;
            }
            if (LaneAt(at_).last)
                return CantFindFrame(frameNumber, name_);
            turns_.Written(at_);
            ++at_;
            entered_ = false;
        }
    }

    FrameStatus Read(const LocatedFrame& frame, uint8_t* buffer, int64_t count, int64_t offsetInFrame) override
    {
        if (whole_ != nullptr)
            return whole_->Read(frame, buffer, count, offsetInFrame);
        std::memcpy(buffer, current_.bytes.data() + offsetInFrame, static_cast<size_t>(count));
        return {};
    }

    FrameStatus Release(LocatedFrame& frame) override
    {
        return whole_ != nullptr ? whole_->Release(frame) : FrameStatus{};
    }

    std::optional<int64_t> FramesAfter(int64_t frameNumber) override { return Finished().FramesAfter(frameNumber); }
    std::optional<DecodedFacts> Decoded() override { return Finished().Decoded(); }

    // Stops the workers and the reader.
    void Stop()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        turns_.Stop();
        if (stretches_ != nullptr)
            stretches_->StopReading();
    }

private:
    enum class Taken { Frame, Trouble, End };

    bool Needed(size_t index) { return StretchNeeded(*stretches_, index, last_); }

    // The deque's elements stay put as it grows.
    Lane& LaneAt(size_t index)
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (lanes_.size() <= index)
            lanes_.resize(index + 1);
        return lanes_[index];
    }

    void DecodeStretch(size_t index)
    {
        Lane& lane = LaneAt(index);
        bool trouble = false;
        bool last = false;
        std::unique_ptr<FrameSource> rec;
        try {
            trouble = !stretches_->Open(index, rec).Found() || !DecodeOwnFrames(index, *rec, lane, last);
        } catch (const std::bad_alloc&) {
            trouble = true;
        }
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            lane.trouble = trouble;
            lane.last = last;
            lane.ownDone = true;
        }
        changed_.notify_all();
        try {
            if (!trouble && !last)
                trouble = !EndsWithItsSeam(*rec, stretches_->Cut(index), lane.given, seamFrames_);
        } catch (const std::bad_alloc&) {
            trouble = true;
        }
        rec.reset();
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            lane.trouble = lane.trouble || trouble;
            lane.closed = true;
        }
        changed_.notify_all();
    }

    // False where the stretch fails or is stopped.
    bool DecodeOwnFrames(size_t index, FrameSource& rec, Lane& lane, bool& last)
    {
        const int64_t first = stretches_->FirstFrame(index);
        for (int64_t frame = first;; ++frame) {
            // The stretch's own end is the file's only in the last one.
            const EncodedStretches::Extent extent = stretches_->Holds(index, frame - first + 1);
            last = extent.last;
            if (!extent.holds && !last)
                return true;
            LocatedFrame located;
            const FrameStatus status = rec.Locate(frame, located);
            if (!status.Found())
                return status.answer == FrameAnswer::NoFrame && last;
            AheadFrame held;
            const bool kept = frame >= first_ && frame <= last_;
            if (kept)
                held.bytes = Spare();
            if (kept && !Copy(rec, located, held))
                return false;
            if (!rec.Release(located).Found() || !Give(lane, std::move(held), kept, located, index == 0))
                return false;
            if (frame == first && index > 0 && TooLong(index, located.format.frameBytes, lane))
                return false;
        }
    }

    // Known too long before it is decoded.
    bool TooLong(size_t index, int64_t frameBytes, Lane& lane)
    {
        const int64_t most = kMostStretchBytes / std::max<int64_t>(frameBytes, 1);
        if (!stretches_->Holds(index, most + 1).holds)
            return false;
        const std::lock_guard<std::mutex> lock(mutex_);
        lane.tooLong = true;
        return true;
    }

    // A frame's memory the run is done with, which its pages come with: a
    // frame of 1080p is 3 MB, which malloc maps and unmaps afresh.
    std::vector<uint8_t> Spare()
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        std::vector<uint8_t> bytes;
        if (!spare_.empty()) {
            bytes = std::move(spare_.back());
            spare_.pop_back();
        }
        return bytes;
    }

    static bool Copy(FrameSource& rec, const LocatedFrame& located, AheadFrame& held)
    {
        held.number = located.frameNumber;
        held.format = located.format;
        held.fullRange = located.fullRange;
        held.bytes.resize(static_cast<size_t>(located.format.frameBytes));
        return rec.Read(located, held.bytes.data(), located.format.frameBytes, 0).Found();
    }

    // Hands a decoded frame to the run; false where the source stops, or
    // the stretch is too long. The first stretch's decoder is one decoder
    // from the file's start: the run takes its frames as they come, and it
    // waits for room. Any other stretch is taken once it is decoded whole,
    // without trouble: damage a fresh decoder tells inside it may come with
    // frames before it that one decoder through the file gives otherwise.
    bool Give(Lane& lane, AheadFrame held, bool kept, const LocatedFrame& located, bool first)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!lane.haveFirst) {
            lane.haveFirst = true;
            lane.firstFormat = located.format;
            lane.firstFullRange = located.fullRange;
        }
        // A run done with its frames takes no more.
        if (kept && !runDone_) {
            const auto bytes = static_cast<int64_t>(held.bytes.size());
            if (first)
                changed_.wait(lock, [&] {
                    return stopping_ || runDone_ || lane.frames.empty() || lane.heldBytes + bytes <= kMostStretchBytes;
                });
            lane.heldBytes += bytes;
            lane.frames.push_back(std::move(held));
        }
        ++lane.given;
        lane.tooLong = lane.heldBytes > kMostStretchBytes;
        const bool goesOn = !stopping_ && !lane.tooLong;
        lock.unlock();
        if (first)
            changed_.notify_all();
        return goesOn;
    }

    // Entering stretch at_: the seam before it holds, by its first frames.
    bool Enter()
    {
        Lane& lane = LaneAt(at_);
        if (at_ == 0)
            return true;
        Lane& before = LaneAt(at_ - 1);
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [&] { return before.closed && lane.ownDone; });
            if (before.trouble || lane.trouble)
                return false;
        }
        if (at_ == 1 && !formats_.Agree(before.haveFirst, before.firstFormat, before.firstFullRange))
            return false;
        return stretches_->HeadHolds(at_) && formats_.Agree(lane.haveFirst, lane.firstFormat, lane.firstFullRange);
    }

    Taken Take(int64_t frameNumber)
    {
        Lane& lane = LaneAt(at_);
        Lane* const next = at_ == 0 ? &LaneAt(1) : nullptr;
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return !lane.frames.empty() || lane.ownDone; });
        // A second stretch too long to hold: one decoder takes over at once,
        // while few frames are behind it.
        if (next != nullptr && next->tooLong)
            return Taken::Trouble;
        if (lane.frames.empty())
            return lane.trouble ? Taken::Trouble : Taken::End;
        // No more than a stretch holds.
        const auto spareBytes = static_cast<int64_t>((spare_.size() + 1) * current_.bytes.size());
        if (!current_.bytes.empty() && spareBytes <= kMostStretchBytes)
            spare_.push_back(std::move(current_.bytes));
        current_ = std::move(lane.frames.front());
        lane.frames.pop_front();
        lane.heldBytes -= static_cast<int64_t>(current_.bytes.size());
        lock.unlock();
        changed_.notify_all();
        return current_.number == frameNumber ? Taken::Frame : Taken::Trouble;
    }

    FrameStatus Hand(int64_t frameNumber, LocatedFrame& frame)
    {
        frame.frameNumber = frameNumber;
        frame.name = name_;
        frame.format = current_.format;
        frame.decoded = true;
        frame.fullRange = current_.fullRange;
        firstRead_ = firstRead_ < 0 ? frameNumber : firstRead_;
        lastRead_ = frameNumber;
        return {};
    }

    // From the frame asked for on, one decoder through the whole file gives
    // the frames, as it would have from the start.
    FrameStatus FallBack(int64_t frameNumber, LocatedFrame& frame)
    {
        Stop();
        const FrameStatus skipped = OneDecoderBefore(name_, std::min(first_, frameNumber), frameNumber, whole_);
        return skipped.Found() ? whole_->Locate(frameNumber, frame) : skipped;
    }

    FrameSource& Side() { return whole_ != nullptr ? *whole_ : *finished_; }

    // The side once the run is done with its frames: what the report tells.
    FrameSource& Finished()
    {
        if (whole_ != nullptr || finished_ != nullptr)
            return Side();
        int64_t seen = 0;
        bool moreAfterLast = false;
        if (entered_) {
            Lane& lane = LaneAt(at_);
            std::unique_lock<std::mutex> lock(mutex_);
            // The stretch's own frames are decoded on, to count them.
            runDone_ = true;
            changed_.notify_all();
            changed_.wait(lock, [&] { return lane.ownDone; });
            lock.unlock();
            seen = stretches_->FirstFrame(at_) + lane.given;
            moreAfterLast = lastRead_ + 1 < seen || !lane.last || lane.trouble;
        }
        Stop();
        finished_ = std::make_unique<StretchedSide>(name_, std::move(stretches_), firstRead_, lastRead_, moreAfterLast,
                                                    seen);
        return *finished_;
    }

    const std::string name_;
    std::unique_ptr<EncodedStretches> stretches_;
    const int64_t first_;  // the run's first frame and its last
    const int64_t last_;
    const int64_t seamFrames_;
    StretchTurns<NoOutcome> turns_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Lane> lanes_;
    std::vector<std::vector<uint8_t>> spare_;
    bool stopping_ = false;
    bool runDone_ = false;  // the run takes no more frames
    // The run's own.
    StretchFormats formats_;
    size_t at_ = 0;  // the stretch it takes frames of
    bool entered_ = false;
    AheadFrame current_;
    int64_t firstRead_ = -1;
    int64_t lastRead_ = -1;
    std::unique_ptr<FrameSource> whole_;
    std::unique_ptr<FrameSource> finished_;
};

void StopLiveSources()
{
    const std::lock_guard<std::mutex> lock(LiveLock());
    for (AheadSource* source : LiveSources())
        source->Stop();
}

}  // namespace

void DecodeReconstructionAhead(const RunSettings& settings, RunSides& sides, int workers)
{
    if (!sides.recIsDecoded || !settings.listfile.empty() || workers < 2)
        return;
    std::unique_ptr<EncodedStretches> stretches;
    if (!OpenEncodedStretches(settings.recfile, stretches).Found() || !stretches->Splits())
        return;
    const int64_t lastFrame = settings.nStartRec + (LastPosition(settings) - settings.nStart);
    auto ahead = std::make_unique<AheadSource>(settings.recfile, std::move(stretches), settings.nStartRec, lastFrame);
    try {
        ahead->Start(static_cast<size_t>(workers));
    } catch (const std::system_error&) {
        ErrorExit("Malloc error!");
    }
    sides.rec = ScaledTo(std::move(ahead), sides.scale);
}
