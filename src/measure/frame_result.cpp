#include "measure/frame_result.h"

#include "kernels/psnr/psnr.h"

namespace {

// The mean of the planes' values weighted by their samples.
double WeightedByPlanes(const FrameFormat& format, const double* values, int planes)
{
    double weighted = 0;
    int64_t samples = 0;
    for (int i = 0; i < planes; ++i) {
        weighted += values[i] * static_cast<double>(format.planes[i].samples);
        samples += format.planes[i].samples;
    }
    return weighted / static_cast<double>(samples);
}

void AddMsssim(const FrameFormat& format, const double* msssim, int planes, FrameResult& result)
{
    for (int i = 0; i < planes; ++i)
        result.msssim[i] = msssim[i];
    result.msssimColumnCount = planes;
    if (planes > 1) {
        result.msssim[planes] = WeightedByPlanes(format, msssim, planes);
        result.msssimColumnCount = planes + 1;
    }
}

}  // namespace

FrameResult ResultOfPlanes(const FrameFormat& format, PeakRule peakRule, const PlaneSse& sse, const double* ssim,
                           const double* msssim, int msssimPlanes)
{
    const int64_t peak = PsnrPeak(format, peakRule);
    FrameResult result;
    for (int i = 0; i < format.planeCount; ++i) {
        result.samples[i] = format.planes[i].samples;
        result.sse[i] = sse.planes[i];
        result.psnr[i] = PsnrFromSse(sse.planes[i], format.planes[i].samples, peak);
        result.ssim[i] = ssim != nullptr ? ssim[i] : 0.0;
    }
    result.columnCount = format.planeCount;
    if (msssim != nullptr)
        AddMsssim(format, msssim, msssimPlanes, result);
    if (format.planeCount == 1)
        return result;
    // The frame as a whole: its samples fit 64 bits, as the frame's bytes do.
    const int all = format.planeCount;
    for (int i = 0; i < format.planeCount; ++i) {
        result.samples[all] += result.samples[i];
        result.sse[all] += result.sse[i];
    }
    result.psnr[all] = PsnrFromSse(result.sse[all], result.samples[all], peak);
    if (ssim != nullptr)
        result.ssim[all] = WeightedByPlanes(format, ssim, format.planeCount);
    result.columnCount = all + 1;
    return result;
}

int MetricColumnCount(const FrameResult& result, Metric metric)
{
    return metric == Metric::Msssim ? result.msssimColumnCount : result.columnCount;
}

double MetricValue(const FrameResult& result, Metric metric, int column)
{
    switch (metric) {
    case Metric::Psnr:
        return result.psnr[column];
    case Metric::Ssim:
        return result.ssim[column];
    case Metric::Msssim:
        break;
    }
    return result.msssim[column];
}
