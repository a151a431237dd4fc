#include "bd/bd_fit.h"

#include <cmath>
#include <cstddef>

namespace {

int Sign(double value)
{
    return (value > 0) - (value < 0);
}

// The three-point slope at an end, kept monotone: h0 and m0 are the width and
// slope of the end interval, h1 and m1 those of its neighbour.
double EndSlope(double h0, double h1, double m0, double m1)
{
    double slope = ((2 * h0 + h1) * m0 - h0 * m1) / (h0 + h1);
    if (Sign(slope) != Sign(m0))
        slope = 0;
    else if (Sign(m0) != Sign(m1) && std::fabs(slope) > 3 * std::fabs(m0))
        slope = 3 * m0;
    return slope;
}

// The integral from 0 to s of the cubic Hermite piece that starts at y0 with
// slope d0 and ends h later at y0 + h * delta with slope d1.
double HermiteIntegral(double y0, double d0, double d1, double delta, double h, double s)
{
    const double c2 = (3 * delta - 2 * d0 - d1) / h;
    const double c3 = (d0 + d1 - 2 * delta) / (h * h);
    return s * (y0 + s * (d0 / 2 + s * (c2 / 3 + s * c3 / 4)));
}

// The cubic Hermite piece itself at s from its start.
double HermiteValue(double y0, double d0, double d1, double delta, double h, double s)
{
    const double c2 = (3 * delta - 2 * d0 - d1) / h;
    const double c3 = (d0 + d1 - 2 * delta) / (h * h);
    return y0 + s * (d0 + s * (c2 + s * c3));
}

}  // namespace

std::vector<double> PchipSlopes(const std::vector<double>& x, const std::vector<double>& y)
{
    const size_t n = x.size();
    std::vector<double> h(n - 1);
    std::vector<double> delta(n - 1);
    for (size_t k = 0; k + 1 < n; ++k) {
        h[k] = x[k + 1] - x[k];
        delta[k] = (y[k + 1] - y[k]) / h[k];
    }
    std::vector<double> slopes(n);
    if (n == 2) {
        slopes[0] = slopes[1] = delta[0];
        return slopes;
    }
    for (size_t k = 1; k + 1 < n; ++k) {
        // Where the data turn or stand still the interpolant stays flat, so
        // that it never overshoots; elsewhere a weighted harmonic mean.
        if (Sign(delta[k - 1]) != Sign(delta[k]) || delta[k - 1] == 0 || delta[k] == 0) {
            slopes[k] = 0;
            continue;
        }
        const double w1 = 2 * h[k] + h[k - 1];
        const double w2 = h[k] + 2 * h[k - 1];
        slopes[k] = (w1 + w2) / (w1 / delta[k - 1] + w2 / delta[k]);
    }
    slopes[0] = EndSlope(h[0], h[1], delta[0], delta[1]);
    slopes[n - 1] = EndSlope(h[n - 2], h[n - 3], delta[n - 2], delta[n - 3]);
    return slopes;
}

namespace {

// The integral over [lo, hi] of the piecewise cubic Hermite interpolant of
// the points with the given slopes.
double HermiteIntegralOver(const std::vector<double>& x, const std::vector<double>& y,
                           const std::vector<double>& slopes, double lo, double hi)
{
    double total = 0;
    for (size_t k = 0; k + 1 < x.size(); ++k) {
        const double from = std::fmax(lo, x[k]);
        const double to = std::fmin(hi, x[k + 1]);
        if (from >= to)
            continue;
        const double h = x[k + 1] - x[k];
        const double delta = (y[k + 1] - y[k]) / h;
        total += HermiteIntegral(y[k], slopes[k], slopes[k + 1], delta, h, to - x[k]) -
                 HermiteIntegral(y[k], slopes[k], slopes[k + 1], delta, h, from - x[k]);
    }
    return total;
}

}  // namespace

double PchipIntegral(const std::vector<double>& x, const std::vector<double>& y, double lo, double hi)
{
    return HermiteIntegralOver(x, y, PchipSlopes(x, y), lo, hi);
}

std::vector<double> AkimaSlopes(const std::vector<double>& x, const std::vector<double>& y)
{
    // The secants d[k + 2] = d_k, with two more past each end that go on as
    // the last two do.
    const size_t n = x.size();
    std::vector<double> d(n + 3);
    for (size_t k = 0; k + 1 < n; ++k)
        d[k + 2] = (y[k + 1] - y[k]) / (x[k + 1] - x[k]);
    d[1] = 2 * d[2] - d[3];
    d[0] = 2 * d[1] - d[2];
    d[n + 1] = 2 * d[n] - d[n - 1];
    d[n + 2] = 2 * d[n + 1] - d[n];
    // At point i the weights are |d_{i+1} - d_i| and |d_{i-1} - d_{i-2}|;
    // where both all but vanish, the mean of the outer two secants.
    std::vector<double> w1(n);
    std::vector<double> w2(n);
    double largest = 0;
    for (size_t i = 0; i < n; ++i) {
        w1[i] = std::fabs(d[i + 3] - d[i + 2]);
        w2[i] = std::fabs(d[i + 1] - d[i]);
        largest = std::fmax(largest, w1[i] + w2[i]);
    }
    std::vector<double> slopes(n);
    for (size_t i = 0; i < n; ++i) {
        const double sum = w1[i] + w2[i];
        slopes[i] = sum > 1e-9 * largest ? (w1[i] * d[i + 1] + w2[i] * d[i + 2]) / sum : (d[i] + d[i + 3]) / 2;
    }
    return slopes;
}

std::optional<double> AkimaIntegral(const std::vector<double>& x, const std::vector<double>& y, double lo, double hi)
{
    if (x.size() < 3)
        return std::nullopt;
    return HermiteIntegralOver(x, y, AkimaSlopes(x, y), lo, hi);
}

double TrapezoidPchipIntegral(const std::vector<double>& x, const std::vector<double>& y, double lo, double hi,
                              int samples)
{
    // As NumPy's linspace spaces them, the last at hi itself.
    const double step = (hi - lo) / (samples - 1);
    std::vector<double> at(static_cast<size_t>(samples));
    for (int j = 0; j < samples; ++j)
        at[static_cast<size_t>(j)] = j * step + lo;
    at.back() = hi;
    const std::vector<double> values = PchipValues(x, y, at);
    double total = 0;
    for (size_t j = 0; j + 1 < at.size(); ++j)
        total += step * (values[j + 1] + values[j]) / 2;
    return total;
}

std::optional<double> CubicIntegral(const std::vector<double>& x, const std::vector<double>& y, double lo, double hi)
{
    constexpr size_t kTerms = 4;
    const size_t n = x.size();
    if (n < kTerms)
        return std::nullopt;
    double mean = 0;
    for (const double value : x)
        mean += value;
    mean /= static_cast<double>(n);

    // Least squares by Householder QR of the Vandermonde matrix, column by
    // column: better conditioned than the normal equations.
    std::vector<double> a(n * kTerms);
    std::vector<double> b(y);
    for (size_t i = 0; i < n; ++i) {
        const double t = x[i] - mean;
        a[i * kTerms] = 1;
        for (size_t j = 1; j < kTerms; ++j)
            a[i * kTerms + j] = a[i * kTerms + j - 1] * t;
    }
    for (size_t j = 0; j < kTerms; ++j) {
        double norm = 0;
        for (size_t i = j; i < n; ++i)
            norm += a[i * kTerms + j] * a[i * kTerms + j];
        norm = std::sqrt(norm);
        if (norm == 0)
            return std::nullopt;
        const double alpha = a[j * kTerms + j] > 0 ? -norm : norm;
        std::vector<double> v(n, 0.0);
        for (size_t i = j; i < n; ++i)
            v[i] = a[i * kTerms + j];
        v[j] -= alpha;
        double vv = 0;
        for (size_t i = j; i < n; ++i)
            vv += v[i] * v[i];
        for (size_t c = j; c < kTerms; ++c) {
            double dot = 0;
            for (size_t i = j; i < n; ++i)
                dot += v[i] * a[i * kTerms + c];
            for (size_t i = j; i < n; ++i)
                a[i * kTerms + c] -= 2 * dot / vv * v[i];
        }
        double dot = 0;
        for (size_t i = j; i < n; ++i)
            dot += v[i] * b[i];
        for (size_t i = j; i < n; ++i)
            b[i] -= 2 * dot / vv * v[i];
    }
    double coefficients[kTerms];
    for (size_t j = kTerms; j-- > 0;) {
        double sum = b[j];
        for (size_t c = j + 1; c < kTerms; ++c)
            sum -= a[j * kTerms + c] * coefficients[c];
        coefficients[j] = sum / a[j * kTerms + j];
    }
    const auto antiderivative = [&coefficients](double t) {
        return t * (coefficients[0] + t * (coefficients[1] / 2 + t * (coefficients[2] / 3 + t * coefficients[3] / 4)));
    };
    return antiderivative(hi - mean) - antiderivative(lo - mean);
}

std::vector<double> PchipValues(const std::vector<double>& x, const std::vector<double>& y,
                                const std::vector<double>& at)
{
    const std::vector<double> slopes = PchipSlopes(x, y);
    std::vector<double> values;
    values.reserve(at.size());
    size_t k = 0;
    for (const double point : at) {
        while (k + 2 < x.size() && point > x[k + 1])
            ++k;
        const double h = x[k + 1] - x[k];
        const double delta = (y[k + 1] - y[k]) / h;
        values.push_back(HermiteValue(y[k], slopes[k], slopes[k + 1], delta, h, point - x[k]));
    }
    return values;
}
