#ifndef SEQMETER_BD_RD_CHART_H
#define SEQMETER_BD_RD_CHART_H

#include <optional>
#include <string>

#include "bd/bd_delta.h"
#include "bd/rd_points.h"

enum class ChartFormat { Png, Svg, Pdf };

// The format a chart's name asks for by its extension, in any case; PNG for
// "-", standard output; none for any other name.
std::optional<ChartFormat> ChartFormatOf(const std::string& chartfile);

// What the chart says besides the curves.
struct ChartText {
    std::string metric;     // psnr, ssim or msssim: the quality axis
    std::string rateLabel;  // the rate axis
    bool decibels = false;  // SSIM-like qualities in decibels
    std::string yuvWeights;  // "6:1:1" where the quality is PSNR weighted over Y, U and V
};

// Draws both curves with gnuplot and gives the chart's bytes: each curve
// the piecewise cubic fit of quality over the rate's logarithm, drawn
// through its points, which are marked; the rate on a log axis over the
// data with a small margin; the quality range both curves reach shaded;
// the title the piecewise cubic BD-rate and BD-quality. Ends the run,
// naming chartfile, when gnuplot is missing or fails.
std::string DrawRdChart(const RdCurve& anchor, const RdCurve& test, const BdDelta& delta, const ChartText& text,
                        ChartFormat format, const std::string& chartfile);

#endif
