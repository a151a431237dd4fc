/*
 * Turns a frame number on one side of a run into a FrameLocation and reads bytes through it.
 * LocateFrame picks among three sources: a stream, a file per frame, or one sequence file opened
 * on first use and kept in the side. ReadFrameBlock then copies from kept memory, the stream or
 * the file. A location can point into its side's stream, so the side must stay in place while the
 * location is used.
 */
#include "compare/frame_source.h"

#include <cstring>

#include "common/settings.h"
#include "compare/frame_errors.h"
#include "compare/frame_file.h"
#include "compare/read_ahead.h"
#include "compare/y4m_header.h"

namespace {

int OpenOrFail(const std::string& name)
{
    const int file = OpenFrameFile(name);
    if (file < 0)
        ErrorExit("Can't find file " + name);
    return file;
}

void CheckHoldsOneFrame(const std::string& name, int64_t length, int64_t frameLength, const FrameFormat& format)
{
    if (length != frameLength)
        ErrorExit("File " + name + " holds " + std::to_string(length) + " bytes, not one frame of " +
                  std::to_string(frameLength) + " bytes (" + DescribeFrameFormat(format) + ")");
}

int64_t LocateRawFrame(int64_t length, const FrameFormat& format, int64_t frameNumber, const std::string& name)
{
    // The division rounds down, so a partial frame at the end does not count: 250 bytes in frames
    // of 100 hold frames 0 and 1, and 2 is refused.
    if (frameNumber < 0 || frameNumber >= length / format.frameBytes)
        CantFindFrame(frameNumber, name);
    return frameNumber * format.frameBytes;
}

FrameLocation LocateInFrameFile(const SequenceSide& side, int64_t frameNumber)
{
    FrameLocation frame;
    frame.frameFile = true;
    frame.name = FormatName(side.pattern, frameNumber);
    frame.file = OpenOrFail(frame.name);
    const int64_t length = FrameFileLength(frame.file, frame.name);
    if (side.y4m) {
        Y4mLayout layout = ReadY4mLayout(frame.file, frame.name);
        CheckGivenFormat(side.givenFormat, layout.format, frame.name);
        frame.format = layout.format;
        // The frame number went into the file's name, so inside the file the frame is number 0.
        frame.offset = LocateY4mFrame(layout, frame.file, length, 0, frame.name);
        // The expected length counts from the start of the file, so it includes the header bytes
        // before the samples.
        CheckHoldsOneFrame(frame.name, length, frame.offset + frame.format.frameBytes, frame.format);
    } else {
        // Needs a given format; RunSequence ends the run earlier when a side has neither its own
        // nor one from -f.
        frame.format = *side.givenFormat;
        CheckHoldsOneFrame(frame.name, length, frame.format.frameBytes, frame.format);
    }
    return frame;
}

void OpenSequenceFile(SequenceSide& side)
{
    // Without a conversion the number does not change the name, so 0 serves for the whole
    // sequence.
    side.fileName = FormatName(side.pattern, 0);
    side.file = OpenOrFail(side.fileName);
    side.fileLength = FrameFileLength(side.file, side.fileName);
    if (side.y4m) {
        side.y4mLayout = ReadY4mLayout(side.file, side.fileName);
        CheckGivenFormat(side.givenFormat, side.y4mLayout.format, side.fileName);
        side.fileFormat = side.y4mLayout.format;
    } else {
        side.fileFormat = *side.givenFormat;
    }
}

}  // namespace

SequenceSide MakeSequenceSide(const std::string& patternText, const NamePattern& pattern,
                              const std::optional<FrameFormat>& givenFormat)
{
    SequenceSide side;
    side.pattern = pattern;
    side.y4m = NamesY4mFile(patternText);
    side.givenFormat = givenFormat;
    if (NamesStream(patternText, pattern))
        side.stream = OpenStream(patternText, givenFormat);
    return side;
}

bool SideHasOwnFormat(const SequenceSide& side)
{
    // A stream's header is read when the side is made, so this can be asked before any frame is
    // located.
    return side.y4m || (side.stream.file >= 0 && side.stream.y4m);
}

FrameLocation LocateFrame(SequenceSide& side, int64_t frameNumber)
{
    if (side.stream.file >= 0) {
        FrameLocation frame;
        frame.name = side.stream.name;
        frame.format = side.stream.format;
        frame.frameNumber = frameNumber;
        // True when a list repeats the kept frame: for 5, 5 the second comes from memory.
        // Otherwise the stream moves forward, dropping frames in between: from 2 to 5 it drops 3
        // and 4.
        if (StreamToFrame(side.stream, frameNumber))
            frame.memory = side.stream.kept.data();
        else
            frame.stream = &side.stream;
        return frame;
    }
    if (side.pattern.hasConversion)
        return LocateInFrameFile(side, frameNumber);
    if (side.file < 0)
        OpenSequenceFile(side);
    FrameLocation frame;
    frame.file = side.file;
    frame.name = side.fileName;
    frame.format = side.fileFormat;
    frame.offset = side.y4m ? LocateY4mFrame(side.y4mLayout, side.file, side.fileLength, frameNumber, side.fileName)
                            : LocateRawFrame(side.fileLength, side.fileFormat, frameNumber, side.fileName);
    return frame;
}

void ReadFrameBlock(const FrameLocation& frame, uint8_t* buffer, int64_t count, int64_t offsetInFrame)
{
    // A stream is not seeked: offsetInFrame only places the kept copy and tells a missing frame
    // from a short one.
    if (frame.memory != nullptr)
        std::memcpy(buffer, frame.memory + offsetInFrame, static_cast<size_t>(count));
    else if (frame.stream != nullptr)
        ReadStreamBytes(*frame.stream, buffer, count, frame.frameNumber, offsetInFrame);
    else
        ReadFrameBytesAt(frame.file, buffer, count, frame.offset + offsetInFrame, frame.name);
}

void ReadAheadFrame(const SequenceSide& side, int64_t frameNumber, int64_t maxBytes)
{
    // Inside a sequence file the kernel's own read-ahead follows the run's
    // sequential reads, and asking on top of it made cold runs slower; a
    // file per frame starts each file's read-ahead afresh, so there asking
    // for the next files keeps the disk busy.
    if (side.pattern.hasConversion)
        ReadAheadFile(FormatName(side.pattern, frameNumber), maxBytes);
}

void ReleaseFrame(FrameLocation& frame)
{
    // A file of its own must end where its frame does; in a sequence file
    // the length only bounds which frames exist.
    if (frame.frameFile) {
        // The length was already compared when the file was located; this second look, while the
        // file is still open, catches one that grew since.
        CheckNothingAfter(frame.file, frame.offset + frame.format.frameBytes, frame.name);
        CloseFrameFile(frame.file);
    }
    // For a sequence file only the location forgets the descriptor; the side keeps it for the next
    // frame.
    frame.file = -1;
}

void CloseSequenceSide(SequenceSide& side)
{
    CloseStream(side.stream);
    if (side.file >= 0)
        CloseFrameFile(side.file);
    // With -1 stored, a second call closes nothing.
    side.file = -1;
}
