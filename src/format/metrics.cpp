/*
 * Reads the list of metrics to compute and tells which of them a frame format allows. ParseMetrics
 * recognises names by comparing them with MetricName's, so reading and printing share one
 * spelling. The refusal functions return the reason as text, with an empty string for a format
 * that can be measured, and MsssimPlaneCount then settles how many planes MS-SSIM takes.
 */
#include "format/metrics.h"

#include <algorithm>
#include <cmath>

namespace {

// A new metric has to be added here as well as to MetricName, or ParseMetrics won't recognise it.
constexpr Metric kEveryMetric[] = {Metric::Psnr,    Metric::Ssim,    Metric::Msssim,    Metric::Vmaf,
                                   Metric::VmafNeg, Metric::PsnrHvs, Metric::Ciede2000, Metric::Cambi,
                                   Metric::Ctc};

bool MetricNamed(std::string_view name, Metric& metric)
{
    for (const Metric each : kEveryMetric) {
        if (name == MetricName(each)) {
            metric = each;
            return true;
        }
    }
    return false;
}

}  // namespace

bool ParseMetrics(std::string_view text, std::vector<Metric>& metrics, std::string& why)
{
    // On failure the list keeps the names read before the bad one, so it is of use only after
    // true.
    metrics.clear();
    while (true) {
        const size_t comma = text.find(',');
        // Without a comma this takes all that is left. Empty text, or the end of "psnr,", gives an
        // empty name, which is refused as unknown.
        const std::string_view name = text.substr(0, comma);
        Metric metric;
        if (!MetricNamed(name, metric)) {
            why = "unknown metric \"" + std::string(name) +
                  "\" (psnr, ssim, msssim, vmaf, vmaf_neg, psnr_hvs, ciede2000, cambi, ctc, or a comma list "
                  "such as psnr,ssim)";
            return false;
        }
        if (HasMetric(metrics, metric)) {
            why = std::string(MetricName(metric)) + " is named twice";
            return false;
        }
        metrics.push_back(metric);
        // The last name has been read. "ssim,ctc" becomes psnr, ssim, ctc; PSNR is added after the
        // check for repeats and only where missing, so it can't appear twice.
        if (comma == std::string_view::npos) {
            // The test conditions' set is reported beside seqmeter's PSNR,
            // which the value lines give.
            if (HasMetric(metrics, Metric::Ctc) && !HasMetric(metrics, Metric::Psnr))
                metrics.insert(metrics.begin(), Metric::Psnr);
            return true;
        }
        text = text.substr(comma + 1);
    }
}

bool HasMetric(const std::vector<Metric>& metrics, Metric metric)
{
    for (const Metric named : metrics)
        if (named == metric)
            return true;
    return false;
}

const char* MetricName(Metric metric)
{
    // There is no default case, so that compilers can warn when a new metric has no name here.
    switch (metric) {
    case Metric::Psnr: return "psnr";
    case Metric::Ssim: return "ssim";
    case Metric::Msssim: return "msssim";
    case Metric::Vmaf: return "vmaf";
    case Metric::VmafNeg: return "vmaf_neg";
    case Metric::PsnrHvs: return "psnr_hvs";
    case Metric::Ciede2000: return "ciede2000";
    case Metric::Cambi: return "cambi";
    case Metric::Ctc: return "ctc";
    }
    return "";
}

bool IsLibraryMetric(Metric metric)
{
    // Defined by exclusion: a metric added to the enum counts as libvmaf's until it is listed
    // here.
    return metric != Metric::Psnr && metric != Metric::Ssim && metric != Metric::Msssim;
}

bool HasLibraryMetric(const std::vector<Metric>& metrics)
{
    return std::any_of(metrics.begin(), metrics.end(), IsLibraryMetric);
}

std::string SsimRefusal(const FrameFormat& format)
{
    // Planes are checked in stored order, and the first that doesn't fit gives the message.
    for (int i = 0; i < format.planeCount; ++i) {
        const PlaneGeometry& plane = format.planes[i];
        const auto planeOf = [&] {
            return DescribeFrameFormat(format) + " has a plane of " + std::to_string(plane.width) + "x" +
                   std::to_string(plane.height);
        };
        // Chroma planes count too: a 14x14 yuv420p frame is refused for its 7x7 chroma, while
        // 15x15 rounds up to 8x8 and passes.
        if (plane.width < 8 || plane.height < 8)
            return "SSIM needs planes of at least 8x8 samples, and " + planeOf();
        if (plane.width > kMaxSsimWidth)
            return "SSIM measures planes up to " + std::to_string(kMaxSsimWidth) + " samples wide, and " + planeOf();
    }
    return "";
}

std::string MsssimRefusal(const FrameFormat& format)
{
    // Only luma can lead to a refusal; small chroma planes are left to MsssimPlaneCount.
    const PlaneGeometry& luma = format.planes[0];
    const std::string size = std::to_string(luma.width) + "x" + std::to_string(luma.height);
    if (luma.width < kMsssimMinPlane || luma.height < kMsssimMinPlane)
        return "MS-SSIM needs a Y plane of at least " + std::to_string(kMsssimMinPlane) + "x" +
               std::to_string(kMsssimMinPlane) + " samples, and " + DescribeFrameFormat(format) +
               " has a Y plane of " + size;
    if (luma.width > kMaxSsimWidth)
        return "MS-SSIM measures planes up to " + std::to_string(kMaxSsimWidth) + " samples wide, and " +
               DescribeFrameFormat(format) + " has a Y plane of " + size;
    return "";
}

int MsssimPlaneCount(const FrameFormat& format)
{
    // One small chroma plane leaves out both. For yuv420p, 350x350 has chroma of 175x175 and gives
    // 1, while 351x351 has 176x176 and gives 3. Luma isn't looked at, since MsssimRefusal checks
    // it.
    for (int i = 1; i < format.planeCount; ++i)
        if (format.planes[i].width < kMsssimMinPlane || format.planes[i].height < kMsssimMinPlane)
            return 1;
    return format.planeCount;
}

bool HasWindowMetric(const std::vector<Metric>& metrics)
{
    return HasMetric(metrics, Metric::Ssim) || HasMetric(metrics, Metric::Msssim);
}

double SimilarityDecibels(double value)
{
    // Values of 1 or more are taken out first, because the logarithm of 0 is infinite and that of
    // a negative number undefined. 0.99 gives -10 * log10(0.01) = 20, and the cap holds once 1 -
    // value falls below 1e-10.
    return value >= 1 ? 100.0 : std::min(100.0, -10 * std::log10(1 - value));
}
