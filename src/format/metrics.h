#ifndef SEQMETER_FORMAT_METRICS_H
#define SEQMETER_FORMAT_METRICS_H

#include <string>
#include <string_view>
#include <vector>

#include "format/frame_format.h"

// seqmeter's own metrics, then those libvmaf computes (its VMAF model, the
// model's NEG version, PSNR-HVS, CIEDE2000, CAMBI).
// Ctc is the AOM common test conditions' set of libvmaf's features.
enum class Metric { Psnr, Ssim, Msssim, Vmaf, VmafNeg, PsnrHvs, Ciede2000, Cambi, Ctc };

// Reads -m: "psnr", "ssim", "msssim", "vmaf", "vmaf_neg", "psnr_hvs",
// "ciede2000", "cambi", "ctc", or several in a comma list in the order the value
// line gives them. False, with the reason in why, for anything else or a
// metric named twice.
bool ParseMetrics(std::string_view text, std::vector<Metric>& metrics, std::string& why);

bool HasMetric(const std::vector<Metric>& metrics, Metric metric);

const char* MetricName(Metric metric);

// Computed by libvmaf, through its module.
bool IsLibraryMetric(Metric metric);

bool HasLibraryMetric(const std::vector<Metric>& metrics);

// An SSIM or MS-SSIM value in decibels, as the AOM common test conditions
// give it: min(100, -10 log10(1 - x)); 100 for identical frames.
double SimilarityDecibels(double value);

// SSIM's 8x8 windows need planes of at least 8 samples each way, and its
// bands of rows are kept to a few hundred KiB: planes up to this wide.
constexpr int64_t kMaxSsimWidth = 65536;

// Empty when SSIM can measure every plane of the format; else why not.
std::string SsimRefusal(const FrameFormat& format);

// MS-SSIM's fifth scale needs planes of at least this many samples each way.
constexpr int64_t kMsssimMinPlane = 176;

// Empty when MS-SSIM can measure the format's luma plane; else why not. The
// chroma planes need not be as large: without them it measures luma alone.
std::string MsssimRefusal(const FrameFormat& format);

// The planes MS-SSIM measures: all of them where each is at least 176
// samples each way, else the luma plane alone.
int MsssimPlaneCount(const FrameFormat& format);

// SSIM or MS-SSIM, which read planes by rows of windows.
bool HasWindowMetric(const std::vector<Metric>& metrics);

#endif
