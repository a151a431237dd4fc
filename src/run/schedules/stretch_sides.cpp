/*
 * Answers the report's questions about a reconstruction once its frames are measured. Facts come
 * from the stretches where they have them; otherwise Replayed opens one decoder and runs it over
 * the frames read. FramesAfter and Decoded both go through Replayed first, so whichever is asked
 * first settles the source for both.
 */
#include "run/schedules/stretch_sides.h"

#include "decode/encoded_source.h"
#include "input/frame_messages.h"

StretchedSide::StretchedSide(std::string name, std::unique_ptr<EncodedStretches> stretches, int64_t firstRead,
                             int64_t lastRead, bool moreAfterLast, int64_t framesKnown)
    : name_(std::move(name)), stretches_(std::move(stretches)), firstRead_(firstRead), lastRead_(lastRead),
      moreAfterLast_(moreAfterLast), framesKnown_(framesKnown)
{
}

FrameStatus StretchedSide::Locate(int64_t frameNumber, LocatedFrame&)
{
    return CantFindFrame(frameNumber, name_);
}

std::optional<int64_t> StretchedSide::FramesAfter(int64_t frameNumber)
{
    if (Replayed() != nullptr)
        return replay_->FramesAfter(frameNumber);
    if (moreAfterLast_)
        return std::nullopt;
    // With 10 frames known, frame 7 leaves 10 - 7 - 1 = 2; a number past the end gives 0.
    const int64_t after = framesKnown_ - frameNumber - 1;
    return after < 0 ? 0 : after;
}

std::optional<DecodedFacts> StretchedSide::Decoded()
{
    return Replayed() != nullptr ? replay_->Decoded() : facts_;
}

// One decoder over the frames the run read, where the stretches cannot
// tell what it would have found.
FrameSource* StretchedSide::Replayed()
{
    if (asked_)
        return replay_.get();
    // Set before the work, so that a failed open is not tried again.
    asked_ = true;
    facts_ = stretches_->Decoded(firstRead_, lastRead_, moreAfterLast_);
    if (facts_.has_value() || !OpenEncodedSource(name_, 1, false, replay_).Found())
        return replay_.get();
    LocatedFrame frame;
    // Each frame is released at once: only the decoder's passage over them matters. A negative
    // firstRead_ replays nothing.
    for (int64_t k = firstRead_; k >= 0 && k <= lastRead_; ++k)
        if (replay_->Locate(k, frame).Found())
            replay_->Release(frame);
    return replay_.get();
}
