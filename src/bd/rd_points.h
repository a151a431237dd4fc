#ifndef SEQMETER_BD_RD_POINTS_H
#define SEQMETER_BD_RD_POINTS_H

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

// One encode: its rate and its quality, and the line that gave them.
struct RdPoint {
    double rate = 0;
    double quality = 0;
    int line = 0;
};

// The encodes of one encoder, sorted by rate, quality rising with it.
struct RdCurve {
    std::string file;
    std::string label;
    std::vector<RdPoint> points;
    std::vector<std::string> reports;  // the reports its points came from, as opened
    // Each report's PSNR peak ("max" or "scaled"; "max" where its frames
    // are 8-bit, as the two agree there), in the order of reports.
    std::vector<std::string> peaks;
};

// Which figure of a seqmeter report is a point's quality:
// summary.<metric>.<statistic>.<column>. Without a column, y where the
// report has it, else all; yuv611 is (6 Y + U + V) / 8. With decibels,
// SSIM-like qualities are in decibels: a report's mean_db, and each given
// value x as min(100, -10 log10(1 - x)).
struct QualityField {
    std::string metric = "psnr";
    std::string statistic = "mean";
    std::optional<std::string> column;
    bool decibels = false;
};

// Reads a points file: one encode a line, "RATE QUALITY" or "RATE REPORT",
// REPORT a seqmeter report named relative to the file's folder; blank lines
// and lines starting with # are skipped. Ends the run, naming the file and
// the line, for anything that is no such encode, and for points that cannot
// make a curve.
RdCurve ReadRdCurve(const std::string& file, const std::string& label, const QualityField& field);

// A report's quality for field (not always finite), or none, with in
// lacking the figure it lacks: "summary.psnr.mean.y".
std::optional<double> QualityOf(const nlohmann::json& report, const QualityField& field, std::string& lacking);

// The rate of a report's encoded reconstruction in kbit/s, or none, with
// in lacking what it lacks: that figure, or "rate (" its reason ")".
std::optional<double> EncodedRateOf(const nlohmann::json& report, std::string& lacking);

#endif
