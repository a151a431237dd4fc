#ifndef SEQMETER_COMPARE_FRAME_SOURCE_H
#define SEQMETER_COMPARE_FRAME_SOURCE_H

#include <cstdint>
#include <optional>
#include <string>

#include "compare/frame_format.h"
#include "compare/name_pattern.h"
#include "compare/stream_source.h"
#include "compare/y4m_file.h"

// One side of a run whose frames have a format: the originals or the
// reconstructions. A pattern with a conversion names one file per frame; one
// without names a file that holds the whole sequence, which stays open for the
// run. Either is raw samples or YUV4MPEG2, by the name's ending. "-" and
// pipes are streams, read in order.
struct SequenceSide {
    NamePattern pattern;
    bool y4m = false;
    std::optional<FrameFormat> givenFormat;  // from -f

    // The sequence file, once the first frame has been asked for.
    int file = -1;
    std::string fileName;
    int64_t fileLength = 0;
    FrameFormat fileFormat;
    Y4mLayout y4mLayout;

    StreamState stream;  // its file is -1 unless the side is a stream
};

// True when the side's frames carry a format of their own: YUV4MPEG2 by name
// or by a stream's header.
bool SideHasOwnFormat(const SequenceSide& side);

// One frame of one side, ready to be read: its file, where its first sample
// lies and its format.
struct FrameLocation {
    int file = -1;
    std::string name;
    int64_t offset = 0;
    FrameFormat format;
    bool frameFile = false;  // a file of its own, closed by ReleaseFrame
    StreamState* stream = nullptr;    // read in order from this stream instead
    const uint8_t* memory = nullptr;  // or from a frame a stream kept
    int64_t frameNumber = 0;
};

// Opens a stream side, and reads its YUV4MPEG2 header if it has one.
SequenceSide MakeSequenceSide(const std::string& patternText, const NamePattern& pattern,
                              const std::optional<FrameFormat>& givenFormat);

// Finds frame frameNumber of the side. Ends the run, naming the file (and the
// frame), when it cannot be opened, has no such frame, or its format is not
// the one -f gives.
FrameLocation LocateFrame(SequenceSide& side, int64_t frameNumber);

// Reads count bytes of the located frame from offsetInFrame on into buffer.
// A stream's frame must be read in order, each byte once.
void ReadFrameBlock(const FrameLocation& frame, uint8_t* buffer, int64_t count, int64_t offsetInFrame);

// Asks the kernel ahead of time for frame frameNumber of the side, up to
// maxBytes of it, where the side has a file per frame. Never fails.
void ReadAheadFrame(const SequenceSide& side, int64_t frameNumber, int64_t maxBytes);

// Closes a frame file once measured; ends the run, naming it, when the file
// holds bytes past its frame.
void ReleaseFrame(FrameLocation& frame);
void CloseSequenceSide(SequenceSide& side);

#endif
