#ifndef SEQMETER_MEASURE_PAIR_SSIM_H
#define SEQMETER_MEASURE_PAIR_SSIM_H

#include <cstdint>
#include <vector>

#include "format/frame_format.h"
#include "measure/frame_result.h"
#include "measure/pair_sse.h"

// The block sums of two bands of a plane, grown once to the widest plane.
struct SsimRows {
    std::vector<double> sums;
};

// Reads the pair plane by plane, in whole bands of four rows (as many as a
// read block holds), and gives each plane's squared errors and its SSIM: the
// mean over its 8x8 windows placed every 4 samples, each window's value from
// the exact sums of its four 4x4 blocks. Rows below the last whole band
// count for the squared errors only.
FrameStatus MeasurePairSseAndSsim(const FramePair& pair, const BlockBuffers& buffers, SsimRows& rows, PlaneSse& sse,
                                  double ssim[kMaxPlanes], int64_t& readNanoseconds);

#endif
