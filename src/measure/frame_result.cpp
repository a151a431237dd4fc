#include "measure/frame_result.h"

#include "kernels/psnr/psnr.h"

FrameResult ResultOfPlanes(const FrameFormat& format, const PlaneSse& sse, const double* ssim)
{
    const int64_t peak = PeakValue(format);
    FrameResult result;
    for (int i = 0; i < format.planeCount; ++i) {
        result.samples[i] = format.planes[i].samples;
        result.sse[i] = sse.planes[i];
        result.psnr[i] = PsnrFromSse(sse.planes[i], format.planes[i].samples, peak);
        result.ssim[i] = ssim != nullptr ? ssim[i] : 0.0;
    }
    result.columnCount = format.planeCount;
    if (format.planeCount == 1)
        return result;
    // The frame as a whole: its samples fit 64 bits, as the frame's bytes do.
    const int all = format.planeCount;
    for (int i = 0; i < format.planeCount; ++i) {
        result.samples[all] += result.samples[i];
        result.sse[all] += result.sse[i];
    }
    result.psnr[all] = PsnrFromSse(result.sse[all], result.samples[all], peak);
    if (ssim != nullptr) {
        double weighted = 0;
        for (int i = 0; i < format.planeCount; ++i)
            weighted += ssim[i] * static_cast<double>(format.planes[i].samples);
        result.ssim[all] = weighted / static_cast<double>(result.samples[all]);
    }
    result.columnCount = all + 1;
    return result;
}
