/*
 * Computes the MS-SSIM filters and sums one double at a time, through the same FilterInOrder and
 * FormulaTail that the vector kernels use for their leftover positions.
 */
#include "kernels/msssim/msssim_kernels.h"
#include "kernels/msssim/msssim_order.h"

MsssimConstants MsssimConstantsFor(int64_t peak)
{
    // For a peak of 255, c1 is 2.55 squared, about 6.5025, and c2 is 7.65 squared, about 58.5225.
    const double l = static_cast<double>(peak);
    return {(0.01 * l) * (0.01 * l), (0.03 * l) * (0.03 * l)};
}

void MsssimRowC(const double* in, int64_t count, double* out)
{
    for (int64_t j = 0; j < count; ++j)
        out[j] = FilterInOrder<double>([in, j](int k) { return in[j + k]; });
}

void MsssimColumnC(const double* const rows[kMsssimWindow], int64_t count, double* out)
{
    for (int64_t j = 0; j < count; ++j)
        out[j] = FilterInOrder<double>([rows, j](int k) { return rows[k][j]; });
}

void MsssimColumnPairC(const double* const rows[kMsssimWindow + 1], int64_t count, double* out0, double* out1)
{
    for (int64_t j = 0; j < count; ++j) {
        out0[j] = FilterInOrder<double>([rows, j](int k) { return rows[k][j]; });
        // Shifted by one row: k = 0 ... 10 reads rows 1 ... 11.
        out1[j] = FilterInOrder<double>([rows, j](int k) { return rows[k + 1][j]; });
    }
}

MsssimRowSums MsssimFormulaC(const MsssimMoments& moments, int64_t count, MsssimConstants constants)
{
    // FormulaTail adds into these without clearing them, so they must start at zero.
    double cs[4] = {0, 0, 0, 0};
    double ssim[4] = {0, 0, 0, 0};
    return FormulaTail(moments, 0, count, constants, cs, ssim);
}
