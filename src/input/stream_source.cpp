/*
 * Delivers frames from a descriptor that is only read forwards. Open settles the format from the
 * first bytes and hands back any that belong to a raw frame through pending_, which ReadSome
 * empties before it touches the descriptor. Locate then drops frames until the wanted one is next
 * and, for YUV4MPEG2, takes its FRAME line, leaving the stream at the samples. The caller must
 * read those samples in full and in order before locating a later frame, since the position in the
 * stream is the only record of where a frame starts.
 */
#include "input/stream_source.h"

#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "common/file_read.h"
#include "common/line_reader.h"
#include "format/y4m_header.h"
#include "input/frame_messages.h"

FrameStatus StreamSource::Open(const std::string& name, const std::optional<FrameFormat>& givenFormat, bool keepLast,
                               std::unique_ptr<FrameSource>& source)
{
    // The object owns the descriptor from here on, so each early return below closes it through
    // the destructor; source is set only on success.
    std::unique_ptr<StreamSource> stream(new StreamSource);
    stream->name_ = name;
    stream->keepLast_ = keepLast;
    stream->file_ = name == "-" ? 0 : open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (stream->file_ < 0)
        return AsFailure(CantFindFile(name));
    // A larger pipe lets the writer run further ahead; refused is fine.
    fcntl(stream->file_, F_SETPIPE_SZ, 1 << 20);

    // The magic decides: a stream has no name to go by.
    std::string start(kY4mMagic.size(), '\0');
    const int64_t got = stream->ReadSome(reinterpret_cast<uint8_t*>(start.data()), static_cast<int64_t>(start.size()));
    if (got < 0)
        return CantReadFile(name);
    if (got == 0)
        return StreamIsEmpty(name);
    // A stream shorter than the magic can't equal it once cut to size, so it is taken as raw.
    start.resize(static_cast<size_t>(got));
    if (start == kY4mMagic) {
        std::string rest;
        std::string why;
        const LineRead read = stream->ReadStreamLine(rest);
        if (read == LineRead::Failed)
            return CantReadFile(name);
        if (read != LineRead::Line)
            why = "the header line does not end";
        else if (ParseY4mHeader(std::string(kY4mMagic) + rest, stream->format_, why))
            why.clear();
        if (!why.empty())
            return BadY4mHeader(name, why);
        stream->y4m_ = true;
        FrameRate rate;
        if (Y4mFrameRate(std::string(kY4mMagic) + rest, rate.numerator, rate.denominator))
            stream->rate_ = rate;
        const FrameStatus status = CheckGivenFormat(givenFormat, stream->format_, name);
        if (!status.Found())
            return status;
    } else {
        if (!givenFormat.has_value())
            return {FrameAnswer::Failed,
                    "No frame format for stream " + name + ": give -f WIDTHxHEIGHT[:PIXFMT] or send YUV4MPEG2"};
        stream->format_ = *givenFormat;
        // These bytes are the beginning of frame 0 and can't be read from a pipe twice.
        stream->pending_ = start;
    }
    source = std::move(stream);
    return {};
}

StreamSource::~StreamSource()
{
    // Descriptor 0 is standard input, which is left open.
    if (file_ > 0)
        close(file_);
}

int64_t StreamSource::ReadSome(uint8_t* buffer, int64_t count)
{
    // Up to count bytes, the pending ones first, waiting for a pipe's
    // pieces; fewer only where the stream ends.
    int64_t done = 0;
    if (!pending_.empty()) {
        // With 3 bytes pending and 10 asked for, 3 are copied here and 7 are asked of the
        // descriptor; with 3 pending and 1 asked for, 2 stay pending.
        const auto taken = static_cast<int64_t>(pending_.size()) < count ? static_cast<int64_t>(pending_.size()) : count;
        std::memcpy(buffer, pending_.data(), static_cast<size_t>(taken));
        pending_.erase(0, static_cast<size_t>(taken));
        done = taken;
    }
    const int64_t got = ReadUpTo(file_, buffer + done, count - done, kAtPosition);
    return got < 0 ? got : done + got;
}

LineRead StreamSource::ReadStreamLine(std::string& line)
{
    // A byte at a time, so that nothing after the line is taken with it.
    const LineBytes next = [this](uint8_t* buffer, int64_t count, int64_t) { return ReadSome(buffer, count); };
    return ReadLine(next, 1, kMaxY4mLineBytes, line);
}

FrameStatus StreamSource::ReadFrameLine(int64_t frameNumber)
{
    std::string line;
    const LineRead read = ReadStreamLine(line);
    return JudgeFrameLine(read, line, frameNumber, name_);
}

FrameStatus StreamSource::DropFrame(int64_t frameNumber)
{
    uint8_t scratch[64 * 1024];
    if (y4m_) {
        const FrameStatus status = ReadFrameLine(frameNumber);
        if (!status.Found())
            return status;
    }
    // A frame of 3110400 bytes goes through scratch in 47 full pieces of 65536 and a last one of
    // 30208.
    for (int64_t left = format_.frameBytes; left > 0;) {
        const int64_t want = left < static_cast<int64_t>(sizeof scratch) ? left : static_cast<int64_t>(sizeof scratch);
        const int64_t got = ReadSome(scratch, want);
        if (got < 0)
            return CantReadFile(name_);
        // A raw stream that ends exactly between frames has no such frame. In YUV4MPEG2 the FRAME
        // line has already promised one, so the same end means a cut frame.
        if (got == 0 && left == format_.frameBytes && !y4m_)
            return CantFindFrame(frameNumber, name_);
        if (got < want)
            return FrameCutShort(frameNumber, name_);
        left -= got;
    }
    return {};
}

FrameStatus StreamSource::Locate(int64_t frameNumber, LocatedFrame& frame)
{
    frame.frameNumber = frameNumber;
    frame.name = name_;
    frame.format = format_;
    readingKept_ = false;
    // This must come before the kept test: keptFrame_ starts at -1, so frame -1 would otherwise
    // match a frame never read.
    if (frameNumber < 0)
        return CantFindFrame(frameNumber, name_);
    if (keepLast_ && frameNumber == keptFrame_) {
        readingKept_ = true;
        return {};
    }
    if (frameNumber < nextFrame_)
        return CantGoBack(frameNumber, name_, nextFrame_ - 1);
    // After frame 0, asking for frame 5 drops 1 to 4. nextFrame_ moves on only after a whole frame
    // is dropped.
    for (; nextFrame_ < frameNumber; ++nextFrame_) {
        const FrameStatus status = DropFrame(nextFrame_);
        if (!status.Found())
            return status;
    }
    if (y4m_) {
        const FrameStatus status = ReadFrameLine(frameNumber);
        if (!status.Found())
            return status;
    }
    // Counted as passed before its samples are read, so asking for this frame again succeeds only
    // through the kept copy.
    ++nextFrame_;
    if (keepLast_) {
        kept_.resize(static_cast<size_t>(format_.frameBytes));
        keptFrame_ = frameNumber;
    }
    return {};
}

FrameStatus StreamSource::Read(const LocatedFrame& frame, uint8_t* buffer, int64_t count, int64_t offsetInFrame)
{
    int64_t got = 0;
    return ReadCounted(frame, buffer, count, offsetInFrame, got);
}

FrameStatus StreamSource::ReadCounted(const LocatedFrame& frame, uint8_t* buffer, int64_t count, int64_t offsetInFrame,
                                      int64_t& got)
{
    if (readingKept_) {
        std::memcpy(buffer, kept_.data() + offsetInFrame, static_cast<size_t>(count));
        got = count;
        return {};
    }
    // offsetInFrame doesn't move the stream: the pieces of a frame must be asked for in order,
    // without gaps.
    got = ReadSome(buffer, count);
    if (got < 0) {
        got = 0;
        return CantReadFile(name_);
    }
    // A raw stream has no marker, so its end shows only here.
    if (got == 0 && offsetInFrame == 0 && !y4m_)
        return CantFindFrame(frame.frameNumber, name_);
    if (got < count)
        return FrameCutShort(frame.frameNumber, name_);
    // Each piece is stored at its own offset, so kept_ holds the whole frame once the caller has
    // read all of it.
    if (keepLast_)
        std::memcpy(kept_.data() + offsetInFrame, buffer, static_cast<size_t>(count));
    return {};
}
