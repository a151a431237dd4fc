#ifndef SEQMETER_RUN_SCHEDULES_STRETCH_SIDES_H
#define SEQMETER_RUN_SCHEDULES_STRETCH_SIDES_H

#include <memory>
#include <optional>
#include <string>

#include "decode/encoded_stretches.h"
#include "input/frame_source.h"

// A stretch's side that tells how its last Locate went, so that a position
// that failed is known to have failed on the stretch's side, and the format
// of its first frame.
class WatchedSource final : public FrameSource {
public:
    explicit WatchedSource(std::unique_ptr<FrameSource> source) : source_(std::move(source)) {}

    bool HasOwnFormat() const override { return source_->HasOwnFormat(); }
    FrameStatus Locate(int64_t frameNumber, LocatedFrame& frame) override
    {
        located_ = true;
        FrameStatus status = source_->Locate(frameNumber, frame);
        answer_ = status.answer;
        if (status.Found() && !haveFirst_) {
            haveFirst_ = true;
            firstFormat_ = frame.format;
            firstFullRange_ = frame.fullRange;
        }
        return status;
    }
    FrameStatus Read(const LocatedFrame& frame, uint8_t* buffer, int64_t count, int64_t offsetInFrame) override
    {
        return source_->Read(frame, buffer, count, offsetInFrame);
    }
    FrameStatus Release(LocatedFrame& frame) override { return source_->Release(frame); }
    FrameStatus CheckWhatFollows(const LocatedFrame& last) override { return source_->CheckWhatFollows(last); }

    // Whether Locate was called since the last time this was asked, and how.
    bool TakeLocated(FrameAnswer& answer)
    {
        const bool located = located_;
        located_ = false;
        answer = answer_;
        return located;
    }

    // The first frame found: whether there was one, its format and range.
    bool HaveFirst() const { return haveFirst_; }
    const FrameFormat& FirstFormat() const { return firstFormat_; }
    bool FirstFullRange() const { return firstFullRange_; }

private:
    std::unique_ptr<FrameSource> source_;
    bool haveFirst_ = false;
    FrameFormat firstFormat_;
    bool firstFullRange_ = false;
    bool located_ = false;
    FrameAnswer answer_ = FrameAnswer::Found;
};

// The reconstruction once its stretches are done: what the report tells of
// it, from the stretches where they can tell, else from one decoder run
// again over the frames the run read. No frame is found any more.
class StretchedSide final : public FrameSource {
public:
    StretchedSide(std::string name, std::unique_ptr<EncodedStretches> stretches, int64_t firstRead, int64_t lastRead,
                  bool moreAfterLast, int64_t framesKnown);

    bool HasOwnFormat() const override { return true; }
    FrameStatus Locate(int64_t frameNumber, LocatedFrame& frame) override;
    FrameStatus Read(const LocatedFrame&, uint8_t*, int64_t, int64_t) override { return {}; }
    std::optional<int64_t> FramesAfter(int64_t frameNumber) override;
    std::optional<DecodedFacts> Decoded() override;

private:
    FrameSource* Replayed();

    std::string name_;
    std::unique_ptr<EncodedStretches> stretches_;
    int64_t firstRead_;
    int64_t lastRead_;
    bool moreAfterLast_;
    int64_t framesKnown_;
    bool asked_ = false;
    std::optional<DecodedFacts> facts_;
    std::unique_ptr<FrameSource> replay_;
};

#endif
