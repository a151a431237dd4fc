#ifndef SEQMETER_MEASURE_PAIR_WINDOWS_H
#define SEQMETER_MEASURE_PAIR_WINDOWS_H

#include <cstdint>
#include <vector>

#include "format/frame_format.h"
#include "measure/frame_result.h"
#include "measure/msssim_pyramid.h"
#include "measure/pair_sse.h"

// The metrics measured over windows of rows, besides the squared errors.
struct WindowMetrics {
    bool ssim = false;
    bool msssim = false;
    bool msssimFirst = false;  // named before ssim, so its refusal is told first

    bool Any() const { return ssim || msssim; }
};

WindowMetrics WindowMetricsOf(const std::vector<Metric>& metrics);

// What one measuring thread keeps for them, grown once to the widest plane:
// SSIM's block sums of two bands, a row of each side as doubles, and the
// MS-SSIM pyramid.
struct WindowBuffers {
    std::vector<double> sums;
    std::vector<double> orgRow;
    std::vector<double> recRow;
    MsssimPyramid pyramid;
};

// Reads the pair plane by plane, in whole bands of four rows (as many as a
// read block holds), and gives each plane's squared errors and, as asked,
// its SSIM (the mean over its 8x8 windows placed every 4 samples, each
// window's value from the exact sums of its four 4x4 blocks; rows below the
// last whole band count for the squared errors only) and its MS-SSIM (the
// planes MsssimPlaneCount names; every row counts).
FrameStatus MeasurePairByRows(const FramePair& pair, const BlockBuffers& buffers, WindowBuffers& windows,
                              WindowMetrics wanted, PlaneSse& sse, double ssim[kMaxPlanes],
                              double msssim[kMaxPlanes], int64_t& readNanoseconds);

#endif
