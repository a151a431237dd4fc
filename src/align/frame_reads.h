#ifndef SEQMETER_ALIGN_FRAME_READS_H
#define SEQMETER_ALIGN_FRAME_READS_H

#include <cstdint>
#include <vector>

#include "align/reduced_luma.h"
#include "input/frame_source.h"

// The reads of the search. Samples above the depth's peak are refused, as
// a run refuses them: no match of such a frame means anything. Where a
// frame is read in pieces, its answer is the one a read of it whole would
// give: a failed read anywhere before a sample above the peak anywhere.

// Locates, reads and releases frame k of a source, whole.
FrameStatus ReadFrame(FrameSource& source, int64_t k, std::vector<uint8_t>& buffer, LocatedFrame& frame);

// Locates frame k and reduces its luma plane, read a few block rows at a
// time into buffer, so that the samples are still in the cache when they
// are reduced. The rest of the frame is not read. With release, the frame
// is released as well; else, where the luma plane was read, it stays
// located for the caller to read the rest and release (and where the plane
// holds a sample above the peak, the rest is checked first).
FrameStatus ReadReducedLuma(FrameSource& source, int64_t k, bool release, std::vector<uint8_t>& buffer,
                            LocatedFrame& frame, ReducedLuma& reduced);

// For a located frame whose luma plane (the frame's first bytes) was read
// whole: reads the rest of it in pieces, releases it, and answers as a
// read of it whole would have.
FrameStatus CheckRestOfFrame(FrameSource& source, LocatedFrame& frame, std::vector<uint8_t>& buffer,
                             bool lumaAbovePeak);

#endif
