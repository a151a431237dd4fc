#include "cli/bd_options.h"

#include <cstdio>
#include <vector>

#include "cli/help.h"
#include "cli/option_words.h"
#include "common/settings.h"

const char kBdUsageText[] =
    "Usage: seqmeter-bd [-m psnr|ssim|msssim] [-c y|u|v|all] [-s mean|global] [-j OUT] [-p CHART] [-x LABEL] ANCHOR TEST\n"
    "   ANCHOR, TEST: one encode a line, RATE QUALITY or RATE REPORT (a seqmeter -j report),\n"
    "                 FILE=LABEL names the curve in the chart\n";

namespace {

void CheckOneOf(const char* what, const std::string& value, const std::vector<std::string>& allowed,
                const char* list)
{
    for (const std::string& candidate : allowed)
        if (value == candidate)
            return;
    ErrorExit(std::string("Unsupported ") + what + " " + value + " (" + list + ")");
}

}  // namespace

void ParseBdOptions(int argc, const char* const argv[], BdSettings& settings)
{
    const std::vector<std::string> files = ReadOptionWords(
        argc, argv, "seqmeter-bd", kBdHelp, "mcsjpx", [&settings](char letter, const std::string& value) {
            switch (letter) {
            case 'm': settings.metric = value; break;
            case 'c': settings.column = value; break;
            case 's': settings.statistic = value; break;
            case 'j': settings.jsonfile = value; break;
            case 'p': settings.chartfile = value; break;
            case 'x': settings.rateLabel = value; break;
            }
        });
    if (files.size() != 2) {
        std::fputs(kBdUsageText, stderr);
        ExitProcess(-1);
    }
    settings.anchor = files[0];
    settings.test = files[1];
    CheckOneOf("metric", settings.metric, {"psnr", "ssim", "msssim"}, "psnr, ssim or msssim");
    if (settings.column.has_value())
        CheckOneOf("column", *settings.column, {"y", "u", "v", "all"}, "y, u, v or all");
    CheckOneOf("statistic", settings.statistic, {"mean", "global"}, "mean or global");
    if (settings.statistic == "global" && settings.metric != "psnr")
        ErrorExit("Statistic global is only kept for psnr");
}
