/*
 * Checks the words that pick a quality figure and holds the messages for pairs that do not go
 * together. A check returns quietly for a word it takes and ends the run through ErrorExit for
 * another. The words are checked one at a time: whether a statistic, unit or column suits the
 * metric is left to the caller, who has the messages for it here.
 */
#include "cli/quality_words.h"

#include <initializer_list>

#include "common/plane_weights.h"
#include "common/settings.h"

namespace {

// Compares exactly, case included. The list is the same set in words for the message, so change
// both together.
void CheckOneOf(const char* what, const std::string& value, std::initializer_list<const char*> allowed,
                const char* list)
{
    for (const char* candidate : allowed)
        if (value == candidate)
            return;
    ErrorExit(std::string("Unsupported ") + what + " " + value + " (" + list + ")");
}

}  // namespace

const char kGlobalIsPsnrs[] = "Statistic global is only kept for psnr";
const char kPsnrIsInDecibels[] = "Unit db is for ssim and msssim: psnr is in decibels already";
const char kDecibelsAreSimilarities[] = "Unit db is for ssim and msssim alone";

void CheckMetricWord(const std::string& metric)
{
    // BD-rate integrates a quality that rises with the rate.
    if (metric == "cambi")
        ErrorExit("Metric cambi falls as quality rises: BD-rate takes a quality that rises with the rate");
    CheckOneOf("metric", metric, {"psnr", "ssim", "msssim", "vmaf", "vmaf_neg", "psnr_hvs", "ciede2000"},
               "psnr, ssim, msssim, vmaf, vmaf_neg, psnr_hvs or ciede2000");
}

void CheckColumnWord(const std::string& column)
{
    // yuv: the PSNR YUV column of -W's weights; yuv611, yuv14_1_1: of these.
    if (column == "yuv" || YuvColumnWeights(column).has_value())
        return;
    CheckOneOf("column", column, {"y", "u", "v", "all", "yuv611"}, "y, u, v, all or yuv611");
}

std::string YuvColumnIsPsnrs(const std::string& column)
{
    return "Column " + column + " is only kept for psnr";
}

// The same test as the early return of CheckColumnWord; the two have to agree.
bool IsYuvColumn(const std::string& column)
{
    return column == "yuv" || YuvColumnWeights(column).has_value();
}

WeightSet CheckedWeights(const std::string& word)
{
    const std::optional<WeightSet> weights = WeightSetOf(word);
    if (!weights.has_value())
        ErrorExit("Unsupported weights " + word + " (" + kWeightWords + ")");
    // ErrorExit does not return, so the weights are there.
    return *weights;
}

void CheckStatisticWord(const std::string& statistic)
{
    CheckOneOf("statistic", statistic, {"mean", "global", "min", "max"}, "mean, global, min or max");
}

void CheckUnitWord(const std::string& unit)
{
    CheckOneOf("unit", unit, {"db"}, "db");
}
