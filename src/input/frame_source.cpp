#include "input/frame_source.h"

#include <cerrno>

#include "common/file_read.h"
#include "input/frame_messages.h"

FrameStatus FrameSource::Release(LocatedFrame&)
{
    return {};
}

FrameStatus FrameSource::ReadCounted(const LocatedFrame& frame, uint8_t* buffer, int64_t count, int64_t offsetInFrame,
                                     int64_t& got)
{
    const FrameStatus status = Read(frame, buffer, count, offsetInFrame);
    got = status.Found() ? count : 0;
    return status;
}

FrameStatus FrameSource::CheckWhatFollows(const LocatedFrame&)
{
    return {};
}

std::optional<int64_t> FrameSource::FramesAfter(int64_t)
{
    return std::nullopt;
}

void FrameSource::ReadAhead(int64_t, int64_t)
{
}

std::optional<FrameRate> FrameSource::OwnFrameRate() const
{
    return std::nullopt;
}

std::optional<DecodedFacts> FrameSource::Decoded()
{
    return std::nullopt;
}

FrameStatus OpenWithLength(const std::string& name, int& file, int64_t& length)
{
    file = OpenForReading(name);
    // Only a file that is not there is no frame; one that is there but
    // cannot be opened (no permission, no descriptors left) is the run's
    // error, or a run to the last frame would end early as if complete.
    if (file < 0)
        return errno == ENOENT || errno == ENOTDIR ? CantFindFile(name) : AsFailure(CantFindFile(name));
    length = ReadableLength(file);
    if (length < 0) {
        CloseFile(file);
        file = -1;
        return CantReadFile(name);
    }
    return {};
}

FrameStatus ReadLocatedBytes(const LocatedFrame& frame, uint8_t* buffer, int64_t count, int64_t offsetInFrame)
{
    if (!ReadExactly(frame.file, buffer, count, frame.offset + offsetInFrame))
        return CantReadFile(frame.name);
    return {};
}
