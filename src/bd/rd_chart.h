#ifndef SEQMETER_BD_RD_CHART_H
#define SEQMETER_BD_RD_CHART_H

#include <string>

#include "bd/rd_points.h"

// Draws both curves with gnuplot, rate on a log axis and every encode
// marked, each labelled with its label, and gives the chart's bytes: a PNG,
// or an SVG for a name ending in .svg. Ends the run, naming chartfile, when
// gnuplot is missing or fails.
std::string DrawRdChart(const RdCurve& anchor, const RdCurve& test, const std::string& metric,
                        const std::string& chartfile);

#endif
