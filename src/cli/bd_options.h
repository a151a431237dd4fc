#ifndef SEQMETER_CLI_BD_OPTIONS_H
#define SEQMETER_CLI_BD_OPTIONS_H

#include <optional>
#include <string>
#include <vector>

// The settings of one seqmeter-bd run.
struct BdSettings {
    std::string metric = "psnr";        // -m: psnr, ssim or msssim
    std::optional<std::string> column;  // -c: y, u, v or all; none: y where a report has it, else all
    std::string statistic = "mean";     // -s: mean, or global for psnr
    std::string jsonfile;               // -j; empty when not given
    std::string chartfile;              // -p; empty when not given
    std::string rateLabel = "rate (kbit/s)";  // -x: the chart's rate axis
    std::vector<std::string> methods = {"pchip", "cubic"};  // -M: of pchip, cubic, akima and aom, in order
    bool decibels = false;              // -u db: SSIM-like qualities in decibels
    std::string anchor;                 // FILE or FILE=LABEL
    std::string test;
};

// Fills settings from the words, the program name first. Returns only when
// every check passed; otherwise prints the usage text or an error on standard
// error and ends the process with status 255.
void ParseBdOptions(int argc, const char* const argv[], BdSettings& settings);

extern const char kBdUsageText[];

// -M's list: pchip, cubic, akima and aom, each at most once, in the order
// given; ends the run for anything else.
std::vector<std::string> CheckedMethods(const std::string& text);

#endif
