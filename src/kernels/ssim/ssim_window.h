#ifndef SEQMETER_KERNELS_SSIM_SSIM_WINDOW_H
#define SEQMETER_KERNELS_SSIM_SSIM_WINDOW_H

#include "kernels/ssim/ssim_kernels.h"

// The SSIM of window i, in the one order of operations every variant uses,
// lane by lane; the kernels call it for the windows left after their vectors.
// Built without FMA contraction, so each operation rounds once, as in a
// vector lane. Static: each kernel's file keeps its own copy, built for its
// own instruction set, which the linker could otherwise swap for another's.
static inline double SsimOfWindow(const SsimBlockRow& above, const SsimBlockRow& below, int64_t i, SsimConstants constants)
{
    const double s1 = (above.s1[i] + above.s1[i + 1]) + (below.s1[i] + below.s1[i + 1]);
    const double s2 = (above.s2[i] + above.s2[i + 1]) + (below.s2[i] + below.s2[i + 1]);
    const double ss = (above.ss[i] + above.ss[i + 1]) + (below.ss[i] + below.ss[i + 1]);
    const double s12 = (above.s12[i] + above.s12[i + 1]) + (below.s12[i] + below.s12[i + 1]);
    // Up to here every value is an exact integer below 2^53.
    const double s1s1 = s1 * s1;
    const double s2s2 = s2 * s2;
    const double s1s2 = s1 * s2;
    const double vars = (ss * 64.0 - s1s1) - s2s2;
    const double covar = s12 * 64.0 - s1s2;
    const double numerator = (s1s2 * 2.0 + constants.c1) * (covar * 2.0 + constants.c2);
    const double denominator = ((s1s1 + s2s2) + constants.c1) * (vars + constants.c2);
    return numerator / denominator;
}

#endif
