#include "measure/msssim_pyramid.h"

#include <cstring>

namespace {

constexpr int kMoments = 5;

// A row's values added in one fixed order: four running sums, value j into
// sum j % 4, added as (sum0 + sum1) + (sum2 + sum3).
double RowSum(const double* values, int64_t count)
{
    double partial[4] = {0, 0, 0, 0};
    for (int64_t j = 0; j < count; ++j)
        partial[j % 4] += values[j];
    return (partial[0] + partial[1]) + (partial[2] + partial[3]);
}

// The mean of each 2x2 block of two rows, the last column repeated where the
// width is odd. Every value is exact: sums of at most 4^4 samples at scale 5,
// in quarters, need far fewer than 53 bits.
void HalveRows(const double* above, const double* below, int64_t width, double* out)
{
    for (int64_t i = 0; 2 * i < width; ++i) {
        const int64_t left = 2 * i;
        const int64_t right = left + 1 < width ? left + 1 : left;
        out[i] = ((above[left] + above[right]) + (below[left] + below[right])) * 0.25;
    }
}

template <typename T>
void GrowTo(std::vector<T>& values, int64_t count)
{
    if (values.size() < static_cast<size_t>(count))
        values.resize(static_cast<size_t>(count));
}

}  // namespace

void MsssimPyramid::Start(int64_t width, int64_t height, MsssimConstants constants, const MsssimVariant& kernels)
{
    constants_ = constants;
    kernels_ = &kernels;
    for (Scale& scale : scales_) {
        scale.width = width;
        scale.height = height;
        scale.rowsIn = 0;
        scale.sumCs = 0;
        scale.sumSsim = 0;
        const int64_t outputs = width - (kMsssimWindow - 1);
        GrowTo(scale.products, 3 * width);
        GrowTo(scale.filtered, kMoments * kMsssimWindow * outputs);
        GrowTo(scale.moments, kMoments * outputs);
        GrowTo(scale.cs, outputs);
        GrowTo(scale.ssim, outputs);
        GrowTo(scale.pending, 2 * width);
        GrowTo(scale.halved, 2 * ((width + 1) / 2));
        width = (width + 1) / 2;
        height = (height + 1) / 2;
    }
}

void MsssimPyramid::PushRow(const double* org, const double* rec)
{
    Push(0, org, rec);
}

void MsssimPyramid::Push(int index, const double* org, const double* rec)
{
    Scale& scale = scales_[index];
    const int64_t width = scale.width;
    const int64_t outputs = width - (kMsssimWindow - 1);
    double* const xx = scale.products.data();
    double* const yy = xx + width;
    double* const xy = yy + width;
    for (int64_t j = 0; j < width; ++j) {
        xx[j] = org[j] * org[j];
        yy[j] = rec[j] * rec[j];
        xy[j] = org[j] * rec[j];
    }
    const double* const inputs[kMoments] = {org, rec, xx, yy, xy};
    const int64_t slot = scale.rowsIn % kMsssimWindow;
    for (int m = 0; m < kMoments; ++m)
        kernels_->row(inputs[m], outputs, scale.filtered.data() + (m * kMsssimWindow + slot) * outputs);

    if (scale.rowsIn >= kMsssimWindow - 1) {
        // The window's rows, oldest first.
        for (int m = 0; m < kMoments; ++m) {
            const double* rows[kMsssimWindow];
            for (int k = 0; k < kMsssimWindow; ++k) {
                const int64_t row = (scale.rowsIn - (kMsssimWindow - 1) + k) % kMsssimWindow;
                rows[k] = scale.filtered.data() + (m * kMsssimWindow + row) * outputs;
            }
            kernels_->column(rows, outputs, scale.moments.data() + m * outputs);
        }
        const double* const moments = scale.moments.data();
        const MsssimMoments means{moments, moments + outputs, moments + 2 * outputs, moments + 3 * outputs,
                                  moments + 4 * outputs};
        kernels_->formula(means, outputs, constants_, scale.cs.data(), scale.ssim.data());
        scale.sumCs += RowSum(scale.cs.data(), outputs);
        scale.sumSsim += RowSum(scale.ssim.data(), outputs);
    }

    if (index + 1 < kMsssimScales) {
        if (scale.rowsIn % 2 == 0) {
            std::memcpy(scale.pending.data(), org, static_cast<size_t>(width) * sizeof(double));
            std::memcpy(scale.pending.data() + width, rec, static_cast<size_t>(width) * sizeof(double));
        } else {
            HalveInto(index, org, rec);
        }
    }
    ++scale.rowsIn;
}

void MsssimPyramid::HalveInto(int index, const double* orgBelow, const double* recBelow)
{
    Scale& scale = scales_[index];
    const int64_t width = scale.width;
    const int64_t half = (width + 1) / 2;
    double* const orgHalf = scale.halved.data();
    double* const recHalf = orgHalf + half;
    HalveRows(scale.pending.data(), orgBelow, width, orgHalf);
    HalveRows(scale.pending.data() + width, recBelow, width, recHalf);
    Push(index + 1, orgHalf, recHalf);
}

double MsssimPyramid::Finish()
{
    double meanCs[kMsssimScales - 1];
    double meanSsim = 0;
    for (int index = 0; index < kMsssimScales; ++index) {
        Scale& scale = scales_[index];
        // An odd last row is paired with itself, the last row repeated.
        if (index + 1 < kMsssimScales && scale.rowsIn % 2 == 1)
            HalveInto(index, scale.pending.data(), scale.pending.data() + scale.width);
        const double positions = static_cast<double>(scale.width - (kMsssimWindow - 1)) *
                                 static_cast<double>(scale.height - (kMsssimWindow - 1));
        if (index + 1 < kMsssimScales)
            meanCs[index] = scale.sumCs / positions;
        else
            meanSsim = scale.sumSsim / positions;
    }
    return MsssimOfScales(meanCs, meanSsim);
}
