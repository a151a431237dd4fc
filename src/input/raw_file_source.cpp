/*
 * Serves frames from one open descriptor by arithmetic: the first Locate opens the file and checks
 * its length, and each successful Locate fills in the descriptor and offset that Read passes on.
 */
#include "input/raw_file_source.h"

#include <utility>

#include "common/file_read.h"
#include "input/frame_messages.h"

RawFileSource::RawFileSource(std::string name, const FrameFormat& format) : name_(std::move(name)), format_(format)
{
}

RawFileSource::~RawFileSource()
{
    if (file_ >= 0)
        CloseFile(file_);
}

FrameStatus RawFileSource::Open()
{
    // A missing sequence file is no frame past its end: a failure.
    int file = -1;
    const FrameStatus status = AsFailure(OpenWithLength(name_, file, length_));
    if (!status.Found())
        return status;
    if (length_ % format_.frameBytes != 0) {
        CloseFile(file);
        return NotWholeFrames(name_, length_, format_);
    }
    // file_ is set only once both checks have passed, so a failed open leaves it at -1 and the
    // next Locate tries again.
    file_ = file;
    return {};
}

FrameStatus RawFileSource::Locate(int64_t frameNumber, LocatedFrame& frame)
{
    if (file_ < 0) {
        const FrameStatus status = Open();
        if (!status.Found())
            return status;
    }
    // With 152064-byte frames, a file of 1520640 bytes holds frames 0 to 9, and frame 3 starts at
    // 456192.
    if (frameNumber < 0 || frameNumber >= length_ / format_.frameBytes)
        return CantFindFrame(frameNumber, name_);
    frame.frameNumber = frameNumber;
    frame.name = name_;
    frame.format = format_;
    frame.file = file_;
    frame.offset = frameNumber * format_.frameBytes;
    return {};
}

std::optional<int64_t> RawFileSource::FramesAfter(int64_t frameNumber)
{
    if (file_ < 0)
        return std::nullopt;
    const int64_t after = length_ / format_.frameBytes - frameNumber - 1;
    // Of ten frames, frame 3 has 6 after it; frame 12 would give -3, which is returned as 0.
    return after < 0 ? 0 : after;
}

FrameStatus RawFileSource::Read(const LocatedFrame& frame, uint8_t* buffer, int64_t count, int64_t offsetInFrame)
{
    return ReadLocatedBytes(frame, buffer, count, offsetInFrame);
}
