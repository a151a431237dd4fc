/*
 * Reads the words of seqmeter-bd into its settings and refuses combinations that do not fit
 * together. The lambda only stores what it is given, since options may come in any order; the
 * checks that weigh one option against another run once all are read. Methods, unit and weights
 * wait in local optionals because each is turned into something else before it reaches the
 * settings.
 */
#include "cli/bd_options.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include "cli/help.h"
#include "cli/option_words.h"
#include "cli/quality_words.h"
#include "common/settings.h"

const char kBdUsageText[] =
    "Usage: seqmeter-bd [-m psnr|ssim|msssim] [-c y|u|v|all|yuv611|yuv] [-W WEIGHTS] [-s mean|global|min|max]\n"
    "                   [-M METHODS] [-u db] [-j OUT] [-p CHART] [-x LABEL] ANCHOR TEST\n"
    "   ANCHOR, TEST: one encode a line, RATE QUALITY or RATE REPORT (a seqmeter -j report),\n"
    "                 FILE=LABEL names the curve in the chart\n";

std::vector<std::string> CheckedMethods(const std::string& text)
{
    std::vector<std::string> methods;
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        // For pchip,aom the first comma is at 5, so this takes five characters and the next item
        // starts at 6. An empty item, as in "pchip," or an empty list, matches no candidate and is
        // refused.
        const std::string method = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        bool known = false;
        for (const char* candidate : {"pchip", "cubic", "akima", "aom"})
            known = known || method == candidate;
        if (!known || std::find(methods.begin(), methods.end(), method) != methods.end())
            ErrorExit("Unsupported methods " + text + " (a comma list of pchip, cubic, akima and aom, each once)");
        methods.push_back(method);
        // No comma after this item means it was the last; this is the loop's only normal way out.
        if (comma == std::string::npos)
            return methods;
        start = comma + 1;
    }
}

void ParseBdOptions(int argc, const char* const argv[], BdSettings& settings)
{
    std::optional<std::string> methods;
    std::optional<std::string> unit;
    std::optional<std::string> weights;
    const std::vector<std::string> files = ReadOptionWords(
        argc, argv, "seqmeter-bd", kBdHelp, "mcsjpxMuW",
        [&settings, &methods, &unit, &weights](char letter, const std::string& value) {
            switch (letter) {
            case 'm': settings.metric = value; break;
            case 'c': settings.column = value; break;
            case 's': settings.statistic = value; break;
            case 'j': settings.jsonfile = value; break;
            case 'p': settings.chartfile = value; break;
            case 'x': settings.rateLabel = value; break;
            case 'M': methods = value; break;
            case 'u': unit = value; break;
            case 'W': weights = value; break;
            }
        });
    if (files.size() != 2) {
        std::fputs(kBdUsageText, stderr);
        ExitProcess(-1);
    }
    settings.anchor = files[0];
    settings.test = files[1];
    // The metric is checked first because the column, statistic and unit checks below compare
    // against it.
    CheckMetricWord(settings.metric);
    if (settings.column.has_value())
        CheckColumnWord(*settings.column);
    // This runs while the column still has the name given on the command line, before yuv is
    // replaced by the name its weights give.
    if (settings.column.has_value() && IsYuvColumn(*settings.column) && settings.metric != "psnr")
        ErrorExit(YuvColumnIsPsnrs(*settings.column));
    // The conditions' PSNR YUV: -W's weights name the column.
    if (settings.column == "yuv")
        settings.column = YuvColumnName(weights.has_value() ? CheckedWeights(*weights).yuv : PlaneWeights{});
    else if (weights.has_value())
        CheckedWeights(*weights);
    CheckStatisticWord(settings.statistic);
    if (settings.statistic == "global" && settings.metric != "psnr")
        ErrorExit(kGlobalIsPsnrs);
    if (unit.has_value()) {
        CheckUnitWord(*unit);
        // PSNR gets a message of its own, so it must be caught before the general test for a
        // similarity metric, which would refuse it too.
        if (settings.metric == "psnr")
            ErrorExit(kPsnrIsInDecibels);
        if (settings.metric != "ssim" && settings.metric != "msssim")
            ErrorExit(kDecibelsAreSimilarities);
        settings.decibels = true;
    }
    // Without -M the settings keep their default list, pchip then cubic.
    if (methods.has_value())
        settings.methods = CheckedMethods(*methods);
}
