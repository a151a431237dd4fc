#ifndef SEQMETER_BD_BD_FIT_H
#define SEQMETER_BD_BD_FIT_H

#include <optional>
#include <vector>

// The two fits of Bjontegaard's measures through the points (x[k], y[k]),
// x strictly increasing, each integrated exactly over [lo, hi], which lies
// within x's range.

// The monotone piecewise cubic Hermite interpolant (PCHIP) with Fritsch and
// Carlson's slopes in the form of SciPy's PchipInterpolator: the form of the
// common test conditions' sheets. Two points give the straight line.
double PchipIntegral(const std::vector<double>& x, const std::vector<double>& y, double lo, double hi);

// The Akima interpolant as SciPy 1.10's Akima1DInterpolator makes it: each
// slope weighs the secants on either side by how much those further out
// differ; none with fewer than 3 points.
std::optional<double> AkimaIntegral(const std::vector<double>& x, const std::vector<double>& y, double lo, double hi);
std::vector<double> AkimaSlopes(const std::vector<double>& x, const std::vector<double>& y);

// The PCHIP interpolant sampled at samples evenly spaced points of
// [lo, hi], both ends included, and integrated by the trapezoid rule over
// them: the AOM common test conditions' script.
double TrapezoidPchipIntegral(const std::vector<double>& x, const std::vector<double>& y, double lo, double hi,
                              int samples);

// The least-squares cubic polynomial (VCEG-M33), fitted on x less its mean
// so that the powers stay well apart; none with fewer than 4 points.
std::optional<double> CubicIntegral(const std::vector<double>& x, const std::vector<double>& y, double lo, double hi);

// The PCHIP interpolant's values at the points of at, rising, within x's
// range: the fit a chart draws.
std::vector<double> PchipValues(const std::vector<double>& x, const std::vector<double>& y,
                                const std::vector<double>& at);

// The slopes PCHIP gives its interpolant at each point, for tests.
std::vector<double> PchipSlopes(const std::vector<double>& x, const std::vector<double>& y);

#endif
