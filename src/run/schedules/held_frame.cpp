#include "run/schedules/held_frame.h"

#include <cstring>
#include <new>

namespace {

// The most a stream is asked for at once while its frame is held.
constexpr int64_t kHoldPiece = int64_t{1} << 20;

// Frames up to this size are given their whole memory at once, untouched
// until the bytes come: one allocation, kept for the frames after it.
constexpr int64_t kHeldAtOnce = int64_t{64} << 20;

}  // namespace

void HeldFrame::Reserve(int64_t needed, int64_t frameBytes)
{
    const auto capacity = static_cast<int64_t>(bytes_.capacity());
    if (capacity >= needed)
        return;
    int64_t wanted = capacity == 0 ? (frameBytes < kHeldAtOnce ? frameBytes : kHeldAtOnce) : 2 * capacity;
    wanted = wanted < needed ? needed : wanted > frameBytes ? frameBytes : wanted;
    bytes_.reserve(static_cast<size_t>(wanted));
}

bool HeldFrame::Hold(FrameSource& stream, const LocatedFrame& frame)
{
    hasOwnFormat_ = stream.HasOwnFormat();
    got_ = 0;
    failure_ = {};
    // The memory grows with the bytes that come, never further ahead of
    // them than the room set aside at once: a header may claim a frame far
    // larger than what follows it.
    const int64_t frameBytes = frame.format.frameBytes;
    while (got_ < frameBytes && failure_.Found()) {
        const int64_t piece = frameBytes - got_ < kHoldPiece ? frameBytes - got_ : kHoldPiece;
        if (static_cast<int64_t>(bytes_.size()) < got_ + piece) {
            try {
                Reserve(got_ + piece, frameBytes);
                bytes_.resize(static_cast<size_t>(got_ + piece));
            } catch (const std::bad_alloc&) {
                return false;
            }
        }
        int64_t got = 0;
        failure_ = stream.ReadCounted(frame, bytes_.data() + got_, piece, got_, got);
        got_ += got;
    }
    LocatedFrame done = frame;
    released_ = stream.Release(done);
    return true;
}

FrameStatus HeldFrame::Release(LocatedFrame&)
{
    return released_;
}

FrameStatus HeldFrame::Locate(int64_t frameNumber, LocatedFrame&)
{
    // Held frames are located by their stream, never here.
    return {FrameAnswer::Failed, "Frame " + std::to_string(frameNumber) + " is held, not located"};
}

FrameStatus HeldFrame::Read(const LocatedFrame&, uint8_t* buffer, int64_t count, int64_t offsetInFrame)
{
    // Reads go through a frame in order, so the first one past the bytes
    // that came is the one that met the stream's failure.
    if (offsetInFrame + count > got_)
        return failure_;
    std::memcpy(buffer, bytes_.data() + offsetInFrame, static_cast<size_t>(count));
    return {};
}
