#ifndef SEQMETER_COMPARE_FRAME_SOURCE_H
#define SEQMETER_COMPARE_FRAME_SOURCE_H

#include <cstdint>
#include <optional>
#include <string>

#include "compare/frame_format.h"
#include "compare/name_pattern.h"
#include "compare/y4m_file.h"

// One side of a run whose frames have a format: the originals or the
// reconstructions. A pattern with a conversion names one file per frame; one
// without names a file that holds the whole sequence, which stays open for the
// run. Either is raw samples or YUV4MPEG2, by the name's ending.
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
};

// One frame of one side, ready to be read: its file, where its first sample
// lies and its format.
struct FrameLocation {
    int file = -1;
    std::string name;
    int64_t offset = 0;
    FrameFormat format;
    bool frameFile = false;  // a file of its own, closed by ReleaseFrame
};

SequenceSide MakeSequenceSide(const std::string& patternText, const NamePattern& pattern,
                              const std::optional<FrameFormat>& givenFormat);

// Finds frame frameNumber of the side. Ends the run, naming the file (and the
// frame), when it cannot be opened, has no such frame, or its format is not
// the one -f gives.
FrameLocation LocateFrame(SequenceSide& side, int64_t frameNumber);

// Asks the kernel ahead of time for frame frameNumber of the side, up to
// maxBytes of it, where the side has a file per frame. Never fails.
void ReadAheadFrame(const SequenceSide& side, int64_t frameNumber, int64_t maxBytes);

// Closes a frame file once measured; ends the run, naming it, when the file
// holds bytes past its frame.
void ReleaseFrame(FrameLocation& frame);
void CloseSequenceSide(SequenceSide& side);

#endif
