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
    const int file = OpenForReading(name_);
    if (file < 0)
        return AsFailure(CantFindFile(name_));
    length_ = ReadableLength(file);
    const FrameStatus status = length_ < 0                          ? CantReadFile(name_)
                               : length_ % format_.frameBytes != 0 ? NotWholeFrames(name_, length_, format_)
                                                                    : FrameStatus{};
    if (!status.Found()) {
        CloseFile(file);
        return status;
    }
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
    if (frameNumber < 0 || frameNumber >= length_ / format_.frameBytes)
        return CantFindFrame(frameNumber, name_);
    frame.frameNumber = frameNumber;
    frame.name = name_;
    frame.format = format_;
    frame.file = file_;
    frame.offset = frameNumber * format_.frameBytes;
    return {};
}

FrameStatus RawFileSource::Read(const LocatedFrame& frame, uint8_t* buffer, int64_t count, int64_t offsetInFrame)
{
    if (!ReadExactly(frame.file, buffer, count, frame.offset + offsetInFrame))
        return CantReadFile(frame.name);
    return {};
}
