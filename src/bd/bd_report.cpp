#include "bd/bd_report.h"

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "common/decimal.h"

namespace {

// Four decimals, and never "-0.0000": a difference that rounds to nothing
// has no sign.
std::string Fixed(double value, int decimals = 4)
{
    const std::string printed = FixedText(value, decimals);
    if (printed.find_first_not_of("-0.") == std::string::npos && printed[0] == '-')
        return printed.substr(1);
    return printed;
}

std::string QualityName(const std::string& metric)
{
    if (metric == "ssim")
        return "BD-SSIM";
    if (metric == "msssim")
        return "BD-MSSSIM";
    return "BD-PSNR";
}

std::string Line(const std::string& name, const char* fit, const std::optional<double>& value, const char* unit,
                 const char* missing, int decimals = 4)
{
    return name + " (" + fit + "): " +
           (value.has_value() ? Fixed(*value, decimals) + unit : std::string("n/a (") + missing + ")") + "\n";
}

nlohmann::ordered_json FitJson(const FitPair& fits)
{
    nlohmann::ordered_json object;
    object["pchip"] = fits.pchip.has_value() ? nlohmann::ordered_json(*fits.pchip) : nlohmann::ordered_json();
    object["cubic"] = fits.cubic.has_value() ? nlohmann::ordered_json(*fits.cubic) : nlohmann::ordered_json();
    return object;
}

}  // namespace

std::string BdText(const BdDelta& delta, const std::string& metric)
{
    const std::string quality = QualityName(metric);
    const char* unit = metric == "psnr" ? " dB" : "";
    // SSIM-like differences are small fractions: four decimals would round
    // most of them to a few digits.
    const int qualityDecimals = metric == "psnr" ? 4 : 6;
    const char* fewPoints = "fewer than 4 points";
    const char* qualityMissing = delta.ratesOverlap ? fewPoints : "rates do not overlap";
    std::string text = Line("BD-rate", "piecewise cubic", delta.rate.pchip, " %", fewPoints) +
                       Line("BD-rate", "cubic", delta.rate.cubic, " %", fewPoints) +
                       Line(quality, "piecewise cubic", delta.quality.pchip, unit, qualityMissing, qualityDecimals) +
                       Line(quality, "cubic", delta.quality.cubic, unit, qualityMissing, qualityDecimals);
    text += "overlap: quality " + Fixed(delta.qualityLow) + " to " + Fixed(delta.qualityHigh) + ", " +
            Fixed(delta.anchorShare, 1) + " % of the anchor's range; rate " +
            (delta.ratesOverlap ? Fixed(delta.rateLow) + " to " + Fixed(delta.rateHigh)
                                : std::string("n/a (rates do not overlap)")) +
            "\n";
    return text;
}

std::string BdJson(const BdDelta& delta)
{
    nlohmann::ordered_json document;
    document["bd_rate"] = FitJson(delta.rate);
    document["bd_quality"] = FitJson(delta.quality);
    nlohmann::ordered_json overlap;
    overlap["quality"] = {delta.qualityLow, delta.qualityHigh};
    overlap["rate"] = delta.ratesOverlap ? nlohmann::ordered_json{delta.rateLow, delta.rateHigh} : nlohmann::ordered_json();
    document["overlap"] = overlap;
    return document.dump() + "\n";
}
