#include "kernels/msssim/msssim_kernels.h"
#include "kernels/msssim/msssim_order.h"

MsssimConstants MsssimConstantsFor(int64_t peak)
{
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

void MsssimFormulaC(const MsssimMoments& moments, int64_t count, MsssimConstants constants, double* cs, double* ssim)
{
    for (int64_t j = 0; j < count; ++j)
        FormulaInOrder<double>(moments.mx[j], moments.my[j], moments.mxx[j], moments.myy[j], moments.mxy[j],
                               constants.c1, constants.c2, cs[j], ssim[j]);
}
