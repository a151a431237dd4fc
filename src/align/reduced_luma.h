#ifndef SEQMETER_ALIGN_REDUCED_LUMA_H
#define SEQMETER_ALIGN_REDUCED_LUMA_H

#include <cstdint>
#include <vector>

#include "format/frame_format.h"

// A frame's luma plane at 1/8 x 1/8: each value the mean of one whole 8x8
// block (the sample itself for a plane smaller than that), rounded to a
// sample of the plane's depth. Cheap to compare, and a shift of content
// shows in it as in the frame itself.
struct ReducedLuma {
    int64_t blocks = 0;
    int bytesPerSample = 1;
    std::vector<uint8_t> means;         // blocks samples, 8- or 16-bit little-endian
    std::vector<uint16_t> narrowSums;   // scratch: one block row's column sums, 8-bit samples
    std::vector<uint32_t> wideSums;     // the same for 16-bit samples
};

// The side of a block: 8, or 1 where the plane is narrower or lower.
int64_t ReducedBlockSide(const FrameFormat& format);

// The luma plane is the first frame.planes[0].bytes bytes of frame.
void ReduceLuma(const uint8_t* luma, const FrameFormat& format, ReducedLuma& reduced);

// The same a few block rows at a time, so that a plane can be reduced as
// it is read: Begin sizes reduced for the format, and each call reduces
// blockRows rows of blocks from firstBlockRow on, whose samples start at
// rows (the plane's row firstBlockRow * side).
void BeginReducedLuma(const FrameFormat& format, ReducedLuma& reduced);
void ReduceBlockRows(const uint8_t* rows, const FrameFormat& format, int64_t firstBlockRow, int64_t blockRows,
                     ReducedLuma& reduced);

// The mean squared difference of the block means of two reduced frames of
// one format, in squared sample values.
double ReducedDistance(const ReducedLuma& a, const ReducedLuma& b);

#endif
