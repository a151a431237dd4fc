/*
 * Turns what a source found into a FrameStatus: an answer the run acts on and the text it prints.
 * Two local helpers fix the answer, and the functions after them add the wording. A few also
 * judge, comparing formats or the outcome of a line read before they choose a message. Nothing
 * here prints, ends the run or keeps state, so frames in flight at once can't disturb each other.
 */
#include "input/frame_messages.h"

#include <utility>

#include "format/y4m_header.h"

namespace {

// Kept for a missing file or a source that ends before the frame. A run to the last frame can take
// this answer as its normal end, so an error given this way would pass for completion.
FrameStatus NoFrame(std::string message)
{
    return {FrameAnswer::NoFrame, std::move(message)};
}

FrameStatus Failure(std::string message)
{
    return {FrameAnswer::Failed, std::move(message)};
}

}  // namespace

FrameStatus CantFindFile(const std::string& name)
{
    return NoFrame("Can't find file " + name);
}

FrameStatus CantReadFile(const std::string& name)
{
    return Failure("Can't read file " + name);
}

FrameStatus CantFindFrame(int64_t frameNumber, const std::string& name)
{
    return NoFrame("Can't find frame " + std::to_string(frameNumber) + " in file " + name);
}

// A failure and not "no frame", since the frame did exist but its bytes have gone by.
FrameStatus CantGoBack(int64_t frameNumber, const std::string& name, int64_t lastRead)
{
    return Failure("Can't go back to frame " + std::to_string(frameNumber) + " in stream " + name + ": frame " +
                   std::to_string(lastRead) + " was read already");
}

FrameStatus FrameCutShort(int64_t frameNumber, const std::string& name)
{
    return Failure("Frame " + std::to_string(frameNumber) + " of file " + name + " is cut short");
}

// The line's text matters only for Line and Cut. Bytes that end after "FRA" are a frame cut short,
// while bytes that end after "XYZ" were never a marker.
FrameStatus JudgeFrameLine(LineRead read, const std::string& line, int64_t frameNumber, const std::string& name)
{
    switch (read) {
    case LineRead::Line:
        return IsY4mFrameLine(line) ? FrameStatus{} : NoFrameMarker(frameNumber, name);
    case LineRead::Ended:
        return CantFindFrame(frameNumber, name);
    case LineRead::Cut:
        return IsY4mFrameLineStart(line) ? FrameCutShort(frameNumber, name) : NoFrameMarker(frameNumber, name);
    case LineRead::TooLong:
        return NoFrameMarker(frameNumber, name);
    // Leaves the switch for the read error below, which also answers for any value without a case.
    case LineRead::Failed:
        break;
    }
    return CantReadFile(name);
}

FrameStatus NoMarkerAfter(int64_t frameNumber, const std::string& name)
{
    return Failure("No FRAME marker after frame " + std::to_string(frameNumber) + " in file " + name);
}

FrameStatus FormatsDiffer(const LocatedFrame& org, const LocatedFrame& rec)
{
    // A decoded side names its decoder's format: nothing is converted.
    if (org.decoded || rec.decoded) {
        // When both sides are decoded, rec is the one named as decoding and org is the other.
        const LocatedFrame& decoded = rec.decoded ? rec : org;
        const LocatedFrame& other = rec.decoded ? org : rec;
        const bool sameSize = decoded.format.width == other.format.width && decoded.format.height == other.format.height;
        // With equal sizes only the pixel formats are named, as the size would tell nothing about
        // the difference; otherwise both full descriptions are given.
        const auto describe = [sameSize](const FrameFormat& format) {
            return sameSize ? PixelFormatName(format) : DescribeFrameFormat(format);
        };
        return Failure("File " + decoded.name + " decodes to " + describe(decoded.format) + " frames, but the frames of " +
                       other.name + " are " + describe(other.format));
    }
    return Failure("Files " + org.name + " and " + rec.name + " have different frame formats (" +
                   DescribeFrameFormat(org.format) + " and " + DescribeFrameFormat(rec.format) + ")");
}

FrameStatus SampleAbovePeak(int64_t peak, int64_t frameNumber, const std::string& name)
{
    return Failure("Sample above " + std::to_string(peak) + " in frame " + std::to_string(frameNumber) + " of file " +
                   name);
}

FrameStatus NoFrameMarker(int64_t frameNumber, const std::string& name)
{
    return Failure("No FRAME marker for frame " + std::to_string(frameNumber) + " in file " + name);
}

FrameStatus BadY4mHeader(const std::string& name, const std::string& why)
{
    return Failure("Can't read the YUV4MPEG2 header of file " + name + ": " + why);
}

// The caller adds any header bytes to frameLength: a 96-byte frame at offset 60 is reported as 156
// bytes, while the format in brackets describes the frame alone.
FrameStatus NotOneFrame(const std::string& name, int64_t length, int64_t frameLength, const FrameFormat& format)
{
    return Failure("File " + name + " holds " + std::to_string(length) + " bytes, not one frame of " +
                   std::to_string(frameLength) + " bytes (" + DescribeFrameFormat(format) + ")");
}

// Counts format.frameBytes alone, with no room for headers, so it suits only files of bare
// samples.
FrameStatus NotWholeFrames(const std::string& name, int64_t length, const FrameFormat& format)
{
    return Failure("File " + name + " holds " + std::to_string(length) + " bytes, not a whole number of frames of " +
                   std::to_string(format.frameBytes) + " bytes (" + DescribeFrameFormat(format) + ")");
}

// FrameFileSource passes the first file's format as before, not that of the file just preceding.
FrameStatus FormatChanged(const std::string& name, const FrameFormat& found, const FrameFormat& before)
{
    return Failure("File " + name + " holds frames of " + DescribeFrameFormat(found) + ", but the frames before it are " +
                   DescribeFrameFormat(before));
}

FrameStatus FileIsEmpty(const std::string& name)
{
    return Failure("File " + name + " is empty");
}

FrameStatus StreamIsEmpty(const std::string& name)
{
    return Failure("Stream " + name + " is empty");
}

// Passes when -f was not given, as there is then nothing to contradict.
FrameStatus CheckGivenFormat(const std::optional<FrameFormat>& givenFormat, const FrameFormat& found,
                             const std::string& name)
{
    if (givenFormat.has_value() && !SameFrameFormat(*givenFormat, found))
        return Failure("File " + name + " holds frames of " + DescribeFrameFormat(found) + ", but -f gives " +
                       DescribeFrameFormat(*givenFormat));
    return {};
}

// Changes only the answer and keeps the text; Found and Failed pass through unchanged.
// FrameFileSource wraps its format reading in this: once the file is open, a missing frame inside
// it must stop the run instead of looking like the end of the sequence.
FrameStatus AsFailure(FrameStatus status)
{
    if (status.answer == FrameAnswer::NoFrame)
        status.answer = FrameAnswer::Failed;
    return status;
}
