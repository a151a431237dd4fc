#ifndef SEQMETER_MEASURE_FRAME_RESULT_H
#define SEQMETER_MEASURE_FRAME_RESULT_H

#include <cstdint>
#include <iterator>

#include "common/wide_int.h"
#include "format/frame_format.h"
#include "format/metrics.h"

constexpr int kMaxColumns = kMaxPlanes + 1;

// libvmaf's values of one frame, each metric's in places of its own:
// VMAF, VMAF-NEG, PSNR-HVS (Y, Cb, Cr, all), CIEDE2000, CAMBI.
// The AOM common test conditions' features, as libvmaf's command names
// them with --aom_ctc v7.0, in its order.
constexpr const char* kCtcFeatures[] = {
    "integer_adm2", "integer_aim", "integer_adm3", "integer_adm_scale0", "integer_adm_scale1", "integer_adm_scale2",
    "integer_adm_scale3", "VMAF_integer_feature_motion_sad_score", "integer_vif_scale0", "integer_vif_scale1",
    "integer_vif_scale2", "integer_vif_scale3", "integer_adm2_egl_1", "integer_aim_egl_1", "integer_adm3_egl_1",
    "integer_adm_scale0_egl_1", "integer_adm_scale1_egl_1", "integer_adm_scale2_egl_1", "integer_adm_scale3_egl_1",
    "integer_vif_scale0_egl_1", "integer_vif_scale1_egl_1", "integer_vif_scale2_egl_1", "integer_vif_scale3_egl_1",
    "psnr_y", "psnr_cb", "psnr_cr", "ciede2000", "float_ssim", "float_ms_ssim", "psnr_hvs_y", "psnr_hvs_cb",
    "psnr_hvs_cr", "psnr_hvs", "cambi", "integer_motion2", "integer_motion3", "vmaf", "vmaf_neg"};
constexpr int kCtcFeatureCount = static_cast<int>(std::size(kCtcFeatures));

enum LibraryValue : int {
    kVmafValue,
    kVmafNegValue,
    kPsnrHvsValues,
    kCiede2000Value = kPsnrHvsValues + 4,
    kCambiValue,
    kCtcValues,
    kLibraryValues = kCtcValues + kCtcFeatureCount,
};

// The first place of a libvmaf metric's values.
int LibraryValueOf(Metric metric);

// What one position measured, column by column of its value line: the
// samples, their exact sum of squared errors, and the values printed.
struct FrameResult {
    int columnCount = 0;
    int64_t samples[kMaxColumns] = {};
    Uint128 sse[kMaxColumns] = {};
    double psnr[kMaxColumns] = {};
    double ssim[kMaxColumns] = {};  // where SSIM was measured
    // Where MS-SSIM was measured: its columns are the planes' and all, or
    // the luma plane's alone where the chroma planes are too small for it.
    int msssimColumnCount = 0;
    double msssim[kMaxColumns] = {};
    double library[kLibraryValues] = {};  // where libvmaf measured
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
// msssim, when not null, holds the MS-SSIM of the first msssimPlanes planes,
// whose all column is weighted alike. PSNR takes peakRule's peak.
FrameResult ResultOfPlanes(const FrameFormat& format, PeakRule peakRule, const PlaneSse& sse,
                           const double* ssim = nullptr, const double* msssim = nullptr, int msssimPlanes = 0);

// The number of columns a metric prints for this result.
int MetricColumnCount(const FrameResult& result, Metric metric);

// The value of a metric's column.
double MetricValue(const FrameResult& result, Metric metric, int column);

#endif
