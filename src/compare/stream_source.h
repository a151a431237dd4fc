#ifndef SEQMETER_COMPARE_STREAM_SOURCE_H
#define SEQMETER_COMPARE_STREAM_SOURCE_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "compare/frame_format.h"
#include "compare/name_pattern.h"

// A side read in order from standard input or a pipe, such as a decoder's
// output: raw frames of -f's format, or a YUV4MPEG2 stream, told apart by
// the header's magic at its start. Frames are read block by block into the
// run's buffers as they are measured, and never past the last one needed.
struct StreamState {
    int file = -1;             // -1: the side is no stream
    std::string name;          // "-" for standard input
    std::string pending;       // bytes read to look for the magic, still to be used
    bool y4m = false;
    FrameFormat format;
    int64_t nextFrame = 0;     // the frame the stream delivers next
    // A list may ask for the frame just read once more: then each frame is
    // kept while the next one is found, which costs one frame of memory.
    bool keepLast = false;
    std::vector<uint8_t> kept;
    int64_t keptFrame = -1;
};

// True for "-" and for a pattern without a conversion that names a FIFO or
// a pipe (a process substitution is one).
bool NamesStream(const std::string& patternText, const NamePattern& pattern);

// Opens the stream and reads its YUV4MPEG2 header if it has one. Ends the run,
// naming the stream, when it has no format (no header and no -f), or its
// header and -f disagree.
StreamState OpenStream(const std::string& name, const std::optional<FrameFormat>& givenFormat);

// Where frame frameNumber of the stream is: true when it is the kept frame,
// to be read from memory; false when it is next in the stream, the frames
// before it read and dropped. Ends the run, naming the stream and the frame,
// for a frame the stream has passed, or one it ends before.
bool StreamToFrame(StreamState& stream, int64_t frameNumber);

// Reads the next count bytes of frame frameNumber, which the stream is at.
// Ends the run when the stream ends inside the frame.
void ReadStreamBytes(StreamState& stream, uint8_t* buffer, int64_t count, int64_t frameNumber, int64_t offsetInFrame);

void CloseStream(StreamState& stream);

#endif
