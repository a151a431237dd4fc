/*
 * Turns a finished comparison into text for a reader or JSON for a program. BdText and BdJson both
 * walk one list of methods, which MethodsOf makes from the words given, so the figures come out in
 * the order asked for. The text rounds its figures and gives a reason beside a missing one; the
 * JSON takes the numbers unrounded and puts null. No measure is worked out here, and no state is
 * kept between calls.
 */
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
    // A text made only of "-", "0" and "." is a zero: -0.00003 at four decimals loses its sign,
    // while -0.0001 keeps it.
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

// The keys stand in the order of methods because ordered_json keeps the order of insertion. A
// default-made value is JSON's null.
nlohmann::ordered_json FitJson(const FitPair& fits, const std::vector<BdMethod>& methods)
{
    nlohmann::ordered_json object;
    for (const BdMethod method : methods) {
        const std::optional<double>& value = fits.Of(method);
        object[MethodKey(method)] = value.has_value() ? nlohmann::ordered_json(*value) : nlohmann::ordered_json();
    }
    return object;
}

}  // namespace

// MethodsOf matches its words against these same keys, so a changed key changes both what the
// option accepts and what the JSON holds.
const char* MethodKey(BdMethod method)
{
    switch (method) {
    case BdMethod::Cubic: return "cubic";
    case BdMethod::Akima: return "akima";
    case BdMethod::Aom: return "aom";
    case BdMethod::Pchip: break;
    }
    return "pchip";
}

const char* MethodName(BdMethod method)
{
    switch (method) {
    case BdMethod::Cubic: return "cubic";
    case BdMethod::Akima: return "Akima";
    case BdMethod::Aom: return "AOM";
    case BdMethod::Pchip: break;
    }
    return "piecewise cubic";
}

std::vector<BdMethod> MethodsOf(const std::vector<std::string>& words)
{
    std::vector<BdMethod> methods;
    // A word that matches no key adds nothing, and a word given twice adds its method twice.
    for (const std::string& word : words)
        for (const BdMethod method : {BdMethod::Pchip, BdMethod::Cubic, BdMethod::Akima, BdMethod::Aom})
            if (word == MethodKey(method))
                methods.push_back(method);
    return methods;
}

std::string BdText(const BdDelta& delta, const std::string& metric, const std::vector<BdMethod>& methods,
                   bool decibels)
{
    const std::string quality = QualityName(metric);
    const bool inDecibels = metric == "psnr" || decibels;
    const char* unit = inDecibels ? " dB" : "";
    // SSIM-like differences are small fractions: four decimals would round
    // most of them to a few digits.
    const int qualityDecimals = inDecibels ? 4 : 6;
    std::string text;
    for (const BdMethod method : methods) {
        const std::string fewPoints = "fewer than " + std::to_string(LeastPoints(method)) + " points";
        text += Line("BD-rate", MethodName(method), delta.rate.Of(method), " %", fewPoints.c_str());
    }
    for (const BdMethod method : methods) {
        if (method == BdMethod::Aom)
            continue;
        const std::string fewPoints = "fewer than " + std::to_string(LeastPoints(method)) + " points";
        // Rates that do not overlap are named before the count of points, as more points alone
        // would not explain the gap to the reader.
        const char* qualityMissing = delta.ratesOverlap ? fewPoints.c_str() : "rates do not overlap";
        text += Line(quality, MethodName(method), delta.quality.Of(method), unit, qualityMissing, qualityDecimals);
    }
    text += "overlap: quality " + Fixed(delta.qualityLow) + " to " + Fixed(delta.qualityHigh) + ", " +
            Fixed(delta.anchorShare, 1) + " % of the anchor's range; rate " +
            (delta.ratesOverlap ? Fixed(delta.rateLow) + " to " + Fixed(delta.rateHigh)
                                : std::string("n/a (rates do not overlap)")) +
            "\n";
    return text;
}

std::string BdJson(const BdDelta& delta, const std::vector<BdMethod>& methods)
{
    nlohmann::ordered_json document;
    document["bd_rate"] = FitJson(delta.rate, methods);
    document["bd_quality"] = FitJson(delta.quality, methods);
    nlohmann::ordered_json overlap;
    // Two numbers in braces make a JSON array, low before high.
    overlap["quality"] = {delta.qualityLow, delta.qualityHigh};
    overlap["rate"] = delta.ratesOverlap ? nlohmann::ordered_json{delta.rateLow, delta.rateHigh} : nlohmann::ordered_json();
    document["overlap"] = overlap;
    return document.dump() + "\n";
}
