/*
 * Copies one frame of another source into memory and then serves that frame alone. Hold comes
 * first, since Locate and Read answer from what it stored.
 */
#include "campaign/measure/memory_frame.h"

#include <cstring>

#include "input/frame_messages.h"

FrameStatus MemoryFrame::Hold(FrameSource& source, LocatedFrame& frame)
{
    bytes_.resize(static_cast<size_t>(frame.format.frameBytes));
    const FrameStatus read = source.Read(frame, bytes_.data(), frame.format.frameBytes, 0);
    // Released even after a failed read, whose status is the one returned.
    const FrameStatus released = source.Release(frame);
    frame_ = frame;
    // The held frame's bytes come from memory, not from a file.
    frame_.file = -1;
    rate_ = source.OwnFrameRate();
    return read.Found() ? released : read;
}

FrameStatus MemoryFrame::Locate(int64_t frameNumber, LocatedFrame& frame)
{
    if (frameNumber != frame_.frameNumber)
        return CantFindFrame(frameNumber, frame_.name);
    frame = frame_;
    return {};
}

FrameStatus MemoryFrame::Read(const LocatedFrame&, uint8_t* buffer, int64_t count, int64_t offsetInFrame)
{
    std::memcpy(buffer, bytes_.data() + offsetInFrame, static_cast<size_t>(count));
    return {};
}
