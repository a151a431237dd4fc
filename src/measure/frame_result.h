#ifndef SEQMETER_MEASURE_FRAME_RESULT_H
#define SEQMETER_MEASURE_FRAME_RESULT_H

#include <cstdint>

#include "common/wide_int.h"
#include "format/frame_format.h"

constexpr int kMaxColumns = kMaxPlanes + 1;

// What one position measured, column by column of its value line: the
// samples, their exact sum of squared errors, and the values printed.
struct FrameResult {
    int columnCount = 0;
    int64_t samples[kMaxColumns] = {};
    Uint128 sse[kMaxColumns] = {};
    double psnr[kMaxColumns] = {};
    double ssim[kMaxColumns] = {};  // where SSIM was measured
    // Time spent in reads: far longer than a copy from the page cache means
    // the frames come from a disk.
    int64_t readNanoseconds = 0;
};

// The exact sum of squared errors of each plane of one frame pair.
struct PlaneSse {
    Uint128 planes[kMaxPlanes] = {};
};

// The value line's columns for a frame of this format: each plane and then
// all samples (Y U V all), or the one plane of a gray frame. ssim, when not
// null, holds each plane's SSIM; all is their mean weighted by samples.
FrameResult ResultOfPlanes(const FrameFormat& format, const PlaneSse& sse, const double* ssim = nullptr);

#endif
