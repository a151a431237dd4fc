#ifndef SEQMETER_COMPARE_Y4M_FILE_H
#define SEQMETER_COMPARE_Y4M_FILE_H

#include <cstdint>
#include <string>
#include <vector>

#include "compare/frame_format.h"

// Where the frames of an open YUV4MPEG2 file lie.
struct Y4mLayout {
    FrameFormat format;
    int64_t firstFrame = 0;  // offset of the first FRAME line, just past the header
    // While FRAME lines carry no parameters, frame k is found by arithmetic:
    // its line starts at firstFrame + k * (6 + frameBytes).
    bool plainFrames = true;
    // Otherwise the file is walked once, line by line, and the offset of each
    // frame's samples kept here: 8 bytes a frame.
    std::vector<int64_t> frameSamples;
};

// Reads and checks the header. Ends the run, naming the file, when it holds no
// frame format this tool can measure.
Y4mLayout ReadY4mLayout(int file, const std::string& name);

// The offset of the first sample of frame frameNumber (0 for the first),
// found without reading the frames before it where their FRAME lines are
// plain. Ends the run, naming the file and the frame, when that frame is not
// wholly in the file's length bytes.
int64_t LocateY4mFrame(Y4mLayout& layout, int file, int64_t length, int64_t frameNumber, const std::string& name);

#endif
