#ifndef SEQMETER_COMPARE_SSIM_FRAME_H
#define SEQMETER_COMPARE_SSIM_FRAME_H

#include <cstdint>
#include <vector>

#include "compare/frame_format.h"
#include "compare/frame_pair.h"
#include "compare/frame_source.h"

// The block sums of two bands of a plane, grown once to the widest plane.
struct SsimRows {
    std::vector<double> sums;
};

// Reads the two located frames plane by plane, in whole bands of four rows
// (as many as a read block holds), and gives each plane's squared errors
// and its SSIM: the mean over its 8x8 windows placed every 4 samples, each
// window's value from the exact sums of its four 4x4 blocks. Rows below the
// last whole band count for the squared errors only.
PlaneSse MeasureLocatedPairWithSsim(const FrameLocation& org, const FrameLocation& rec, const BlockBuffers& buffers,
                                    SsimRows& rows, double ssim[kMaxPlanes], int64_t& readNanoseconds);

#endif
