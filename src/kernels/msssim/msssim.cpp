#include "kernels/msssim/msssim.h"

#include <cmath>

namespace {

// ln 2 split in two, so that k ln 2 is exact in its first part for the k
// that occur.
constexpr double kLn2High = 0.6931471803691238;
constexpr double kLn2Low = 1.9082149292705877e-10;

// log x for a positive finite x: x = m 2^e with m in [sqrt(1/2), sqrt(2)),
// and log m = 2 atanh(s) = 2 (s + s^3/3 + s^5/5 + ...), s = (m - 1) / (m + 1),
// |s| <= 0.172: the terms up to s^23 leave less than 1e-19.
double Log(double x)
{
    int e = 0;
    double m = std::frexp(x, &e);
    if (m < 0.70710678118654752) {
        m = m * 2.0;
        e = e - 1;
    }
    const double s = (m - 1.0) / (m + 1.0);
    const double s2 = s * s;
    double series = 1.0 / 23.0;
    for (int k = 21; k >= 1; k -= 2)
        series = series * s2 + 1.0 / k;
    const double logM = 2.0 * s * series;
    const double k = static_cast<double>(e);
    return k * kLn2High + (k * kLn2Low + logM);
}

// e^y: y = k ln 2 + r with |r| <= ln 2 / 2, and e^r by its Taylor series to
// r^18 / 18!, which leaves less than 1e-21.
double Exp(double y)
{
    if (y < -745.0)
        return 0.0;
    const double k = std::floor(y / 0.6931471805599453 + 0.5);
    const double r = (y - k * kLn2High) - k * kLn2Low;
    double series = 1.0;
    for (int n = 18; n >= 1; --n)
        series = series * (r / n) + 1.0;
    return std::ldexp(series, static_cast<int>(k));
}

}  // namespace

double DeterministicPower(double x, double w)
{
    if (!(x > 0.0))
        return 0.0;
    return Exp(w * Log(x));
}

double MsssimOfScales(const double meanCs[kMsssimScales - 1], double meanSsim)
{
    double value = 1.0;
    for (int scale = 0; scale < kMsssimScales - 1; ++scale)
        value = value * DeterministicPower(meanCs[scale], kMsssimWeights[scale]);
    return value * DeterministicPower(meanSsim, kMsssimWeights[kMsssimScales - 1]);
}
