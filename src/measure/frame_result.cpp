/*
 * Turns per-plane measurements of a frame pair into the columns of a FrameResult, and looks values
 * up again by metric and column. Planes fill the columns from 0; with more than one plane, the
 * next column holds the whole frame. MetricValue does no range check, so callers stay below
 * MetricColumnCount.
 */
#include "measure/frame_result.h"

#include "kernels/psnr/psnr.h"

namespace {

// The mean of the planes' values weighted by their samples.
double WeightedByPlanes(const FrameFormat& format, const double* values, int planes)
{
    // Planes of 400, 100 and 100 samples with values 0.9, 0.6 and 0.6 give 480 / 600 = 0.8. The
    // samples must not add up to zero.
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
    // A single plane gets no combined column, as it would repeat the plane's own value.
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
    // The combined slots start at zero from FrameResult's initialisers, so they can be added into
    // directly.
    for (int i = 0; i < format.planeCount; ++i) {
        result.samples[all] += result.samples[i];
        result.sse[all] += result.sse[i];
    }
    // Taken from the summed errors, not averaged from the planes' PSNR values, which are
    // logarithmic.
    result.psnr[all] = PsnrFromSse(result.sse[all], result.samples[all], peak);
    if (ssim != nullptr)
        result.ssim[all] = WeightedByPlanes(format, ssim, format.planeCount);
    result.columnCount = all + 1;
    return result;
}

int LibraryValueOf(Metric metric)
{
    // A metric without a case of its own gets VMAF's place.
    switch (metric) {
    case Metric::VmafNeg: return kVmafNegValue;
    case Metric::PsnrHvs: return kPsnrHvsValues;
    case Metric::Ciede2000: return kCiede2000Value;
    case Metric::Cambi: return kCambiValue;
    case Metric::Ctc: return kCtcValues;
    default: return kVmafValue;
    }
}

int MetricColumnCount(const FrameResult& result, Metric metric)
{
    // The set of the test conditions goes into the report alone.
    if (IsLibraryMetric(metric))
        return metric == Metric::PsnrHvs ? 4 : metric == Metric::Ctc ? 0 : 1;
    return metric == Metric::Msssim ? result.msssimColumnCount : result.columnCount;
}

double MetricValue(const FrameResult& result, Metric metric, int column)
{
    // PSNR-HVS starts at place 2, so its column 2 reads library[4], the Cr value.
    if (IsLibraryMetric(metric))
        return result.library[LibraryValueOf(metric) + column];
    return metric == Metric::Psnr ? result.psnr[column]
           : metric == Metric::Ssim ? result.ssim[column]
                                    : result.msssim[column];
}
