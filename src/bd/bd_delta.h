#ifndef SEQMETER_BD_BD_DELTA_H
#define SEQMETER_BD_BD_DELTA_H

#include <optional>

#include "bd/rd_points.h"

// A value of each fit; none where the fit cannot be made.
struct FitPair {
    std::optional<double> pchip;
    std::optional<double> cubic;
};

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
BdDelta CompareCurves(const RdCurve& anchor, const RdCurve& test);

#endif
