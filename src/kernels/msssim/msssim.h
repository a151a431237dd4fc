#ifndef SEQMETER_KERNELS_MSSSIM_MSSSIM_H
#define SEQMETER_KERNELS_MSSSIM_MSSSIM_H

#include <cstdint>

// Wang, Simoncelli and Bovik's five scales and their exponents.
constexpr int kMsssimScales = 5;
constexpr double kMsssimWeights[kMsssimScales] = {0.0448, 0.2856, 0.3001, 0.2363, 0.1333};

// Planes smaller than this either way have no window at the fifth scale.
constexpr int64_t kMsssimMinSize = 176;

// x to the power w for w > 0, from +, -, * and / alone (and exact scaling by
// powers of 2), so that the bits do not depend on the C library or the CPU.
// Its error is that of rounding w log x, which the exponent carries on: far
// below 1e-13 relative for any mean a plane can have. 0 for x <= 0.
double DeterministicPower(double x, double w);

// MS-SSIM from the mean cs of scales 1 to 4 and the mean SSIM of scale 5:
// mcs1^0.0448 mcs2^0.2856 mcs3^0.3001 mcs4^0.2363 mssim5^0.1333, a negative
// mean counting as 0.
double MsssimOfScales(const double meanCs[kMsssimScales - 1], double meanSsim);

#endif
