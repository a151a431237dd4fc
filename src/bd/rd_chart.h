#ifndef SEQMETER_BD_RD_CHART_H
#define SEQMETER_BD_RD_CHART_H

#include <string>

#include "bd/rd_points.h"

// Draws both curves with gnuplot, rate on a log axis and every encode
// marked, each labelled with its label: a PNG, or an SVG for a name ending
// in .svg, put in place atomically. Ends the run when gnuplot is missing or
// fails.
void DrawRdChart(const RdCurve& anchor, const RdCurve& test, const std::string& metric, const std::string& chartfile);

#endif
