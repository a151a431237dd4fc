#include "measure/msssim_pyramid.h"

#include <cstring>

namespace {

constexpr int kMoments = 5;
constexpr int kRingRows = kMsssimWindow + 1;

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

// Each product rounds once, in any order: the compiler may vectorise.
void Products(const double* __restrict org, const double* __restrict rec, int64_t width, double* __restrict xx,
              double* __restrict yy, double* __restrict xy)
{
    for (int64_t j = 0; j < width; ++j) {
        xx[j] = org[j] * org[j];
        yy[j] = rec[j] * rec[j];
        xy[j] = org[j] * rec[j];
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
        GrowTo(scale.filtered, kMoments * kRingRows * outputs);
        GrowTo(scale.moments, 2 * kMoments * outputs);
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
    Products(org, rec, width, xx, yy, xy);
    const double* const inputs[kMoments] = {org, rec, xx, yy, xy};
    const int64_t slot = scale.rowsIn % kRingRows;
    for (int m = 0; m < kMoments; ++m)
        kernels_->row(inputs[m], outputs, scale.filtered.data() + (m * kRingRows + slot) * outputs);
    // Window rows two at a time, once the 12 rows of both are in; an odd
    // last one is left to Finish.
    const int64_t rowsNow = scale.rowsIn + 1;
    if (rowsNow >= kRingRows && (rowsNow - kRingRows) % 2 == 0)
        FilterRows(scale, scale.rowsIn, 2);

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

void MsssimPyramid::FilterRows(Scale& scale, int64_t newest, int rows)
{
    const int64_t outputs = scale.width - (kMsssimWindow - 1);
    double* const first = scale.moments.data();
    double* const second = first + kMoments * outputs;
    for (int m = 0; m < kMoments; ++m) {
        // The rows of the window, oldest first: 12 for two window rows, 11 for one.
        const double* ring[kRingRows];
        const int count = rows == 2 ? kRingRows : kMsssimWindow;
        for (int k = 0; k < count; ++k) {
            const int64_t row = (newest - (count - 1) + k) % kRingRows;
            ring[k] = scale.filtered.data() + (m * kRingRows + row) * outputs;
        }
        if (rows == 2)
            kernels_->columnPair(ring, outputs, first + m * outputs, second + m * outputs);
        else
            kernels_->column(ring, outputs, first + m * outputs);
    }
    AddRow(scale, first);
    if (rows == 2)
        AddRow(scale, second);
}

// Rows of windows are added one after another, in order.
void MsssimPyramid::AddRow(Scale& scale, const double* moments)
{
    const int64_t outputs = scale.width - (kMsssimWindow - 1);
    const MsssimMoments means{moments, moments + outputs, moments + 2 * outputs, moments + 3 * outputs,
                              moments + 4 * outputs};
    const MsssimRowSums sums = kernels_->formula(means, outputs, constants_);
    scale.sumCs += sums.cs;
    scale.sumSsim += sums.ssim;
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
        // An odd number of window rows leaves the last one.
        if ((scale.height - (kMsssimWindow - 1)) % 2 == 1)
            FilterRows(scale, scale.height - 1, 1);
        const double positions = static_cast<double>(scale.width - (kMsssimWindow - 1)) *
                                 static_cast<double>(scale.height - (kMsssimWindow - 1));
        if (index + 1 < kMsssimScales)
            meanCs[index] = scale.sumCs / positions;
        else
            meanSsim = scale.sumSsim / positions;
    }
    return MsssimOfScales(meanCs, meanSsim);
}
