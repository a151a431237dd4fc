#include "run/held_frame.h"

#include <cstring>
#include <new>

bool HeldFrame::Hold(FrameSource& stream, const LocatedFrame& frame)
{
    try {
        bytes_.resize(static_cast<size_t>(frame.format.frameBytes));
    } catch (const std::bad_alloc&) {
        return false;
    }
    hasOwnFormat_ = stream.HasOwnFormat();
    failure_ = stream.ReadWhole(frame, bytes_.data(), got_);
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
