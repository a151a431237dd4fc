#include "input/frame_file_source.h"

#include <utility>

#include "common/file_read.h"
#include "input/frame_messages.h"
#include "input/y4m_file_source.h"

FrameFileSource::FrameFileSource(const NamePattern& pattern, FrameFileKind kind,
                                 std::optional<FrameFormat> givenFormat)
    : pattern_(pattern), kind_(kind), givenFormat_(std::move(givenFormat))
{
}

FrameStatus FrameFileSource::ReadFormat(LocatedFrame& frame, int64_t length) const
{
    if (kind_ == FrameFileKind::Bytes) {
        frame.hasFormat = false;
        frame.format = WholeFileFormat(length);
        return {};
    }
    if (kind_ == FrameFileKind::Raw) {
        frame.format = *givenFormat_;
        if (length != frame.format.frameBytes)
            return NotOneFrame(frame.name, length, frame.format.frameBytes, frame.format);
        return {};
    }
    if (length == 0)
        return FileIsEmpty(frame.name);
    Y4mLayout layout;
    FrameStatus status = ReadY4mLayout(frame.file, frame.name, layout);
    if (status.Found())
        status = CheckGivenFormat(givenFormat_, layout.format, frame.name);
    if (status.Found())
        status = LocateY4mFrame(layout, frame.file, length, 0, frame.name, frame.offset);
    if (!status.Found())
        return status;
    frame.format = layout.format;
    if (length != frame.offset + frame.format.frameBytes)
        return NotOneFrame(frame.name, length, frame.offset + frame.format.frameBytes, frame.format);
    return {};
}

FrameStatus FrameFileSource::Locate(int64_t frameNumber, LocatedFrame& frame)
{
    frame.frameNumber = frameNumber;
    frame.name = FormatName(pattern_, frameNumber);
    frame.offset = 0;
    // A file that is not there is the one way a frame-file side has no
    // frame k; every other failure to open or read it is an error.
    int64_t length = 0;
    FrameStatus status = OpenWithLength(frame.name, frame.file, length);
    if (!status.Found())
        return status;
    status = AsFailure(ReadFormat(frame, length));
    if (status.Found() && kind_ == FrameFileKind::Y4m) {
        if (!firstFormat_.has_value())
            firstFormat_ = frame.format;
        else if (!SameFrameFormat(*firstFormat_, frame.format))
            status = FormatChanged(frame.name, frame.format, *firstFormat_);
    }
    if (!status.Found()) {
        CloseFile(frame.file);
        frame.file = -1;
    }
    return status;
}

FrameStatus FrameFileSource::Read(const LocatedFrame& frame, uint8_t* buffer, int64_t count, int64_t offsetInFrame)
{
    return ReadLocatedBytes(frame, buffer, count, offsetInFrame);
}

FrameStatus FrameFileSource::Release(LocatedFrame& frame)
{
    // A file of its own must end where its frame does: one that grew, or a
    // procfs file whose stated size is not its length, has no true frame.
    const bool ends = EndsAt(frame.file, frame.offset + frame.format.frameBytes);
    CloseFile(frame.file);
    frame.file = -1;
    return ends ? FrameStatus{} : CantReadFile(frame.name);
}

void FrameFileSource::ReadAhead(int64_t frameNumber, int64_t maxBytes)
{
    // Inside a sequence file the kernel's own read-ahead follows the run's
    // sequential reads; a file per frame starts each file's read-ahead
    // afresh, so there asking for the next files keeps the disk busy. A
    // pattern without a conversion names the same file at every position.
    if (pattern_.hasConversion)
        AdviseWillNeed(FormatName(pattern_, frameNumber), maxBytes);
}
