#include "input/y4m_file_source.h"

#include <cstring>
#include <utility>

#include "common/file_read.h"
#include "common/line_reader.h"
#include "format/y4m_header.h"
#include "input/frame_messages.h"

namespace {

constexpr int64_t kPlainFrameLine = 6;  // "FRAME\n"

// Reads the line at offset, without its line break, in chunks: a file can
// be read past the line at no cost.
LineRead ReadLineAt(int file, int64_t offset, std::string& line)
{
    const LineBytes bytesAt = [file, offset](uint8_t* buffer, int64_t count, int64_t lineOffset) {
        return ReadUpTo(file, buffer, count, offset + lineOffset);
    };
    return ReadLine(bytesAt, kMaxLineChunk, kMaxY4mLineBytes, line);
}

FrameStatus WholeFrameAt(int64_t samples, int64_t length, const Y4mLayout& layout, int64_t frameNumber,
                         const std::string& name, int64_t& samplesOffset)
{
    if (length - samples < layout.format.frameBytes)
        return FrameCutShort(frameNumber, name);
    samplesOffset = samples;
    return {};
}

// Reads the FRAME line at lineStart and finds the frame's samples, once they
// are known to lie wholly in the file.
FrameStatus FrameSamplesAt(int file, int64_t length, int64_t lineStart, const Y4mLayout& layout, int64_t frameNumber,
                           const std::string& name, int64_t& samplesOffset)
{
    if (lineStart >= length)
        return CantFindFrame(frameNumber, name);
    std::string line;
    const FrameStatus status = JudgeFrameLine(ReadLineAt(file, lineStart, line), line, frameNumber, name);
    if (!status.Found())
        return status;
    return WholeFrameAt(lineStart + static_cast<int64_t>(line.size()) + 1, length, layout, frameNumber, name,
                        samplesOffset);
}

// Walks the FRAME lines from the last frame found so far up to frameNumber.
FrameStatus WalkToFrame(Y4mLayout& layout, int file, int64_t length, int64_t frameNumber, const std::string& name,
                        int64_t& samplesOffset)
{
    while (static_cast<int64_t>(layout.frameSamples.size()) <= frameNumber) {
        const int64_t next = layout.frameSamples.empty() ? layout.firstFrame
                                                         : layout.frameSamples.back() + layout.format.frameBytes;
        const auto walked = static_cast<int64_t>(layout.frameSamples.size());
        int64_t samples = 0;
        const FrameStatus status = FrameSamplesAt(file, length, next, layout, walked, name, samples);
        if (!status.Found())
            return status;
        layout.frameSamples.push_back(samples);
    }
    samplesOffset = layout.frameSamples[static_cast<size_t>(frameNumber)];
    return {};
}

}  // namespace

FrameStatus ReadY4mLayout(int file, const std::string& name, Y4mLayout& layout)
{
    std::string header;
    std::string why;
    const LineRead read = ReadLineAt(file, 0, header);
    if (read == LineRead::Failed)
        return CantReadFile(name);
    if (read != LineRead::Line)
        why = "the header line does not end";
    else if (ParseY4mHeader(header, layout.format, why))
        why.clear();
    if (!why.empty())
        return BadY4mHeader(name, why);
    layout.firstFrame = static_cast<int64_t>(header.size()) + 1;
    FrameRate rate;
    if (Y4mFrameRate(header, rate.numerator, rate.denominator))
        layout.rate = rate;
    return {};
}

FrameStatus LocateY4mFrame(Y4mLayout& layout, int file, int64_t length, int64_t frameNumber, const std::string& name,
                           int64_t& samplesOffset)
{
    if (frameNumber < 0)
        return CantFindFrame(frameNumber, name);
    if (!layout.allPlain)
        return WalkToFrame(layout, file, length, frameNumber, name, samplesOffset);

    // Parameters only ever lengthen a frame, so a frame whose plain place lies
    // past the end of the file is not in it at all.
    const int64_t stride = kPlainFrameLine + layout.format.frameBytes;
    if (layout.firstFrame >= length || frameNumber > (length - layout.firstFrame) / stride)
        return CantFindFrame(frameNumber, name);
    const int64_t lineStart = layout.firstFrame + frameNumber * stride;
    if (lineStart == length)
        return CantFindFrame(frameNumber, name);
    for (; layout.plainChecked <= frameNumber; ++layout.plainChecked) {
        uint8_t marker[kPlainFrameLine];
        const int64_t markerStart = layout.firstFrame + layout.plainChecked * stride;
        const int64_t got = ReadUpTo(file, marker, kPlainFrameLine, markerStart);
        if (got < 0)
            return CantReadFile(name);
        if (got < kPlainFrameLine || std::memcmp(marker, "FRAME\n", kPlainFrameLine) != 0) {
            // Not where a plain file would have it: this FRAME line has
            // parameters (or the file is damaged), so the lines from here on
            // are walked, after the frames known to be plain.
            layout.allPlain = false;
            layout.frameSamples.reserve(static_cast<size_t>(layout.plainChecked));
            for (int64_t k = 0; k < layout.plainChecked; ++k)
                layout.frameSamples.push_back(layout.firstFrame + k * stride + kPlainFrameLine);
            return WalkToFrame(layout, file, length, frameNumber, name, samplesOffset);
        }
    }
    return WholeFrameAt(lineStart + kPlainFrameLine, length, layout, frameNumber, name, samplesOffset);
}

Y4mFileSource::Y4mFileSource(std::string name, std::optional<FrameFormat> givenFormat)
    : name_(std::move(name)), givenFormat_(std::move(givenFormat))
{
}

Y4mFileSource::~Y4mFileSource()
{
    if (file_ >= 0)
        CloseFile(file_);
}

FrameStatus Y4mFileSource::Open()
{
    // A missing sequence file is no frame past its end: a failure.
    int file = -1;
    FrameStatus status = AsFailure(OpenWithLength(name_, file, length_));
    if (!status.Found())
        return status;
    status = length_ == 0 ? FileIsEmpty(name_) : ReadY4mLayout(file, name_, layout_);
    if (status.Found())
        status = CheckGivenFormat(givenFormat_, layout_.format, name_);
    if (!status.Found()) {
        CloseFile(file);
        return status;
    }
    file_ = file;
    return {};
}

FrameStatus Y4mFileSource::Locate(int64_t frameNumber, LocatedFrame& frame)
{
    if (file_ < 0) {
        const FrameStatus status = Open();
        if (!status.Found())
            return status;
    }
    frame.frameNumber = frameNumber;
    frame.name = name_;
    frame.format = layout_.format;
    frame.file = file_;
    return LocateY4mFrame(layout_, file_, length_, frameNumber, name_, frame.offset);
}

FrameStatus Y4mFileSource::Read(const LocatedFrame& frame, uint8_t* buffer, int64_t count, int64_t offsetInFrame)
{
    return ReadLocatedBytes(frame, buffer, count, offsetInFrame);
}

std::optional<int64_t> Y4mFileSource::FramesAfter(int64_t frameNumber)
{
    if (file_ < 0)
        return std::nullopt;
    for (int64_t k = frameNumber + 1;; ++k) {
        int64_t offset = 0;
        const FrameStatus status = LocateY4mFrame(layout_, file_, length_, k, name_, offset);
        if (status.answer == FrameAnswer::NoFrame)
            return k - frameNumber - 1;
        if (!status.Found())
            return std::nullopt;
    }
}

FrameStatus Y4mFileSource::CheckWhatFollows(const LocatedFrame& last)
{
    // A header whose frame size is wrong still gives whole frames at its
    // stride until the file runs out: only what follows the last one shows it.
    const int64_t end = last.offset + layout_.format.frameBytes;
    if (end == length_)
        return {};
    std::string line;
    const LineRead read = ReadLineAt(file_, end, line);
    if (read == LineRead::Failed)
        return CantReadFile(name_);
    if (read == LineRead::Line && IsY4mFrameLine(line))
        return {};
    // The next frame's line, cut: that frame is cut short, not this one wrong.
    if (read == LineRead::Cut && IsY4mFrameLineStart(line))
        return FrameCutShort(last.frameNumber + 1, name_);
    return NoMarkerAfter(last.frameNumber, name_);
}
