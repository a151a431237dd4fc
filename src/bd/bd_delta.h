#ifndef SEQMETER_BD_BD_DELTA_H
#define SEQMETER_BD_BD_DELTA_H

#include <optional>
#include <string>
#include <vector>

#include "bd/rd_points.h"

// The ways of working out a measure, in the order -M may name them.
enum class BdMethod { Pchip, Cubic, Akima, Aom };

// A value of each method; none where it cannot be made (too few points;
// AOM's script gives no BD-quality).
struct FitPair {
    std::optional<double> pchip;
    std::optional<double> cubic;
    std::optional<double> akima;
    std::optional<double> aom;

    const std::optional<double>& Of(BdMethod method) const;
};

// The points each method needs at least.
int LeastPoints(BdMethod method);

// Bjontegaard's two measures of a test curve against an anchor.
struct BdDelta {
    // The rate the test needs for the anchor's quality, in percent of the
    // anchor's rate and less 100: negative when the test needs less.
    FitPair rate;
    // The quality the test gains at the same rate (dB for PSNR).
    FitPair quality;
    double qualityLow = 0;     // the quality both curves reach
    double qualityHigh = 0;
    double anchorShare = 0;    // that range, in percent of the anchor's
    bool ratesOverlap = false;
    double rateLow = 0;        // the rates both curves span, where they overlap
    double rateHigh = 0;
};

// Ends the run when the quality ranges do not overlap, or touch in one point.
// A fit can overflow where points lie far apart: its figures are then no
// finite numbers, which NotFiniteFigure names.
BdDelta CompareCurves(const RdCurve& anchor, const RdCurve& test);

// The first figure of these methods that is no finite number, as
// "BD-rate (cubic)" (of the BD-rates alone where ratesOnly); empty where
// every one is.
std::string NotFiniteFigure(const BdDelta& delta, const std::vector<BdMethod>& methods, bool ratesOnly);

#endif
