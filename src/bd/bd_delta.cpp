/*
 * Compares two rate and quality curves. CompareCurves finds the quality range both cover, averages
 * the gap between their fitted log rates over it and turns that into a percentage of rate; where
 * the rates overlap too, it swaps the axes and averages the gap in quality. MeanDifference serves
 * both directions, while the AOM figure takes its own path with natural logs. Curves need at least
 * one point and must be sorted, since their first and last points are taken as the extremes.
 * NotFiniteFigure then looks through a finished result for a requested figure that is not a finite
 * number.
 */
#include "bd/bd_delta.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "bd/bd_fit.h"
#include "common/decimal.h"
#include "common/settings.h"

namespace {

std::vector<double> Qualities(const RdCurve& curve)
{
    std::vector<double> values;
    for (const RdPoint& point : curve.points)
        values.push_back(point.quality);
    return values;
}

std::vector<double> LogRates(const RdCurve& curve)
{
    std::vector<double> values;
    // Base 10 here has to match the power of 10 in PercentOfRate. Rates must be above zero for the
    // logarithm to be finite.
    for (const RdPoint& point : curve.points)
        values.push_back(std::log10(point.rate));
    return values;
}

// The mean of test less anchor over [lo, hi], each a fit of y over x.
FitPair MeanDifference(const std::vector<double>& anchorX, const std::vector<double>& anchorY,
                       const std::vector<double>& testX, const std::vector<double>& testY, double lo, double hi)
{
    FitPair mean;
    // Dividing the difference of the two areas by the width gives the mean gap, so callers must
    // pass lo below hi.
    mean.pchip = (PchipIntegral(testX, testY, lo, hi) - PchipIntegral(anchorX, anchorY, lo, hi)) / (hi - lo);
    // Takes either fit's integral function. If one curve has no integral, the figure stays empty,
    // as a difference needs both.
    const auto difference = [&](const auto& integral) -> std::optional<double> {
        const std::optional<double> anchor = integral(anchorX, anchorY, lo, hi);
        const std::optional<double> test = integral(testX, testY, lo, hi);
        if (!anchor.has_value() || !test.has_value())
            return std::nullopt;
        return (*test - *anchor) / (hi - lo);
    };
    mean.cubic = difference(CubicIntegral);
    mean.akima = difference(AkimaIntegral);
    return mean;
}

// The AOM common test conditions' script: the PCHIP of the natural log of
// the rate over quality, sampled at 100 qualities of the overlap and
// integrated by the trapezoid rule.
double AomPercentOfRate(const RdCurve& anchor, const RdCurve& test, double lo, double hi)
{
    constexpr int kSamples = 100;
    const auto logRates = [](const RdCurve& curve) {
        std::vector<double> values;
        for (const RdPoint& point : curve.points)
            values.push_back(std::log(point.rate));
        return values;
    };
    const double anchorIntegral = TrapezoidPchipIntegral(Qualities(anchor), logRates(anchor), lo, hi, kSamples);
    const double testIntegral = TrapezoidPchipIntegral(Qualities(test), logRates(test), lo, hi, kSamples);
    // The exponential undoes the natural log taken above, just as PercentOfRate undoes base 10.
    return (std::exp((testIntegral - anchorIntegral) / (hi - lo)) - 1) * 100;
}

std::optional<double> PercentOfRate(const std::optional<double>& meanLogDifference)
{
    if (!meanLogDifference.has_value())
        return std::nullopt;
    // A mean log difference of 0.30103 is a factor of 2, so +100 percent; -0.30103 is a factor of
    // 0.5, so -50 percent. Negative means the test curve needs less rate for the same quality.
    return (std::pow(10.0, *meanLogDifference) - 1) * 100;
}

std::string Range(const RdCurve& curve)
{
    return FixedText(curve.points.front().quality, 4) + " to " + FixedText(curve.points.back().quality, 4);
}

// The overlap must be a number: points far apart (rates near the least
// double against ordinary ones, qualities near the largest) can make it
// overflow, and the text and the JSON would then disagree.
void CheckFinite(double value, const char* what, const RdCurve& anchor, const RdCurve& test)
{
    // Catches NaN as well as both infinities.
    if (!std::isfinite(value))
        ErrorExit(std::string(what) + " of " + test.file + " against " + anchor.file +
                  " is not a finite number: their rates or qualities lie too far apart");
}

// Each method's figures, in the order they are checked.
struct Figure {
    BdMethod method;
    bool rate;  // else the BD-quality
    const char* name;
};
// Aom has no quality row because CompareCurves fills that figure for the rate only. Where several
// figures are not finite, the earliest row here is the one reported.
constexpr Figure kFigures[] = {{BdMethod::Pchip, true, "BD-rate (piecewise cubic)"},
                               {BdMethod::Cubic, true, "BD-rate (cubic)"},
                               {BdMethod::Pchip, false, "BD-quality (piecewise cubic)"},
                               {BdMethod::Cubic, false, "BD-quality (cubic)"},
                               {BdMethod::Akima, true, "BD-rate (Akima)"},
                               {BdMethod::Aom, true, "BD-rate (AOM)"},
                               {BdMethod::Akima, false, "BD-quality (Akima)"}};

}  // namespace

// The reference points into this FitPair and is valid only as long as it lives. Pchip leaves the
// switch for the final return, so every path returns a value.
const std::optional<double>& FitPair::Of(BdMethod method) const
{
    switch (method) {
    case BdMethod::Cubic: return cubic;
    case BdMethod::Akima: return akima;
    case BdMethod::Aom: return aom;
    case BdMethod::Pchip: break;
    }
    return pchip;
}

int LeastPoints(BdMethod method)
{
    // A cubic has four coefficients and so takes four points to fix; Pchip and Aom share the least
    // of 2.
    return method == BdMethod::Cubic ? 4 : method == BdMethod::Akima ? 3 : 2;
}

BdDelta CompareCurves(const RdCurve& anchor, const RdCurve& test)
{
    BdDelta delta;
    // Points are sorted by rate and quality rises with it, so the ends of
    // each curve are its extremes.
    delta.qualityLow = std::max(anchor.points.front().quality, test.points.front().quality);
    delta.qualityHigh = std::min(anchor.points.back().quality, test.points.back().quality);
    // Ranges that merely touch are refused as well: 30 to 40 against 40 to 45 gives 40 for both
    // ends, and the means below would divide by a width of zero.
    if (delta.qualityLow >= delta.qualityHigh)
        ErrorExit("The quality of " + anchor.file + " (" + Range(anchor) + ") and of " + test.file + " (" +
                  Range(test) + ") do not overlap");
    // The share of the anchor's own quality span that is compared: an anchor from 30 to 40 and a
    // test from 32 to 44 overlap from 32 to 40, which is 80 percent.
    delta.anchorShare = (delta.qualityHigh - delta.qualityLow) /
                        (anchor.points.back().quality - anchor.points.front().quality) * 100;

    const std::vector<double> anchorQuality = Qualities(anchor);
    const std::vector<double> testQuality = Qualities(test);
    const std::vector<double> anchorLogRate = LogRates(anchor);
    const std::vector<double> testLogRate = LogRates(test);
    const FitPair logRate =
        MeanDifference(anchorQuality, anchorLogRate, testQuality, testLogRate, delta.qualityLow, delta.qualityHigh);
    delta.rate.pchip = PercentOfRate(logRate.pchip);
    delta.rate.cubic = PercentOfRate(logRate.cubic);
    delta.rate.akima = PercentOfRate(logRate.akima);
    delta.rate.aom = AomPercentOfRate(anchor, test, delta.qualityLow, delta.qualityHigh);

    const double logLow = std::max(anchorLogRate.front(), testLogRate.front());
    const double logHigh = std::min(anchorLogRate.back(), testLogRate.back());
    // Unlike the qualities, rates that do not overlap are no error: the quality figures and the
    // rate bounds just keep their initial values. The test is made on the logs because they are
    // the integration bounds, whose width must not be zero.
    delta.ratesOverlap = logLow < logHigh;
    if (delta.ratesOverlap) {
        delta.rateLow = std::max(anchor.points.front().rate, test.points.front().rate);
        delta.rateHigh = std::min(anchor.points.back().rate, test.points.back().rate);
        delta.quality = MeanDifference(anchorLogRate, anchorQuality, testLogRate, testQuality, logLow, logHigh);
    }
    CheckFinite(delta.anchorShare, "The overlap", anchor, test);
    return delta;
}

std::string NotFiniteFigure(const BdDelta& delta, const std::vector<BdMethod>& methods, bool ratesOnly)
{
    for (const Figure& figure : kFigures) {
        // Skips methods that were not asked for and, with ratesOnly, the quality figures.
        if (std::find(methods.begin(), methods.end(), figure.method) == methods.end() || (ratesOnly && !figure.rate))
            continue;
        const std::optional<double>& value = (figure.rate ? delta.rate : delta.quality).Of(figure.method);
        // An empty figure is passed over, since a missing fit is not an overflow.
        if (value.has_value() && !std::isfinite(*value))
            return figure.name;
    }
    // An empty name tells the caller that no requested figure failed the check.
    return "";
}
