#ifndef SEQMETER_INPUT_FRAME_MESSAGES_H
#define SEQMETER_INPUT_FRAME_MESSAGES_H

#include <cstdint>
#include <optional>
#include <string>

#include "common/line_reader.h"
#include "format/frame_format.h"
#include "input/frame_source.h"

// The answers of every source, in one place so that files and streams word
// them alike. Each names the file and, where it matters, the frame.
FrameStatus CantFindFile(const std::string& name);
FrameStatus CantReadFile(const std::string& name);
FrameStatus CantFindFrame(int64_t frameNumber, const std::string& name);
FrameStatus FrameCutShort(int64_t frameNumber, const std::string& name);
// A side read once in order (a stream, an encoded file) asked for a frame
// before the last one it read.
FrameStatus CantGoBack(int64_t frameNumber, const std::string& name, int64_t lastRead);
FrameStatus NoFrameMarker(int64_t frameNumber, const std::string& name);
// The last frame a run reads from a YUV4MPEG2 file is followed by neither
// the end of the file nor a FRAME marker: its header's frame size is wrong.
FrameStatus NoMarkerAfter(int64_t frameNumber, const std::string& name);
// What a read of frame k's FRAME line found: the frame, no frame (nothing
// came), a frame cut short (the bytes end inside its FRAME line), or no marker.
FrameStatus JudgeFrameLine(LineRead read, const std::string& line, int64_t frameNumber, const std::string& name);
FrameStatus BadY4mHeader(const std::string& name, const std::string& why);
// A frame file must hold exactly frameLength bytes: one frame and its headers.
FrameStatus NotOneFrame(const std::string& name, int64_t length, int64_t frameLength, const FrameFormat& format);

// A raw sequence file must hold whole frames: any other length means -f
// does not describe it, and every value measured from it would be wrong.
FrameStatus NotWholeFrames(const std::string& name, int64_t length, const FrameFormat& format);

// The two frames of a position, or the two sequences, must share one format.
FrameStatus FormatsDiffer(const LocatedFrame& org, const LocatedFrame& rec);

// YUV4MPEG2 frame files must all hold frames of the format of the first.
FrameStatus FormatChanged(const std::string& name, const FrameFormat& found, const FrameFormat& before);

// Samples of a depth below 16 bits can be no larger than its peak: a larger
// one means the frame is not of the depth the format says.
FrameStatus SampleAbovePeak(int64_t peak, int64_t frameNumber, const std::string& name);

// A YUV4MPEG2 file of no bytes at all has no header to judge.
FrameStatus FileIsEmpty(const std::string& name);
FrameStatus StreamIsEmpty(const std::string& name);

// A YUV4MPEG2 header and -f, where both are given, must say the same.
FrameStatus CheckGivenFormat(const std::optional<FrameFormat>& givenFormat, const FrameFormat& found,
                             const std::string& name);

// The same failure, but never "no frame": for a frame that is known to exist.
FrameStatus AsFailure(FrameStatus status);

#endif
