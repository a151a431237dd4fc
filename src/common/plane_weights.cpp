/*
 * Reads plane weights from option words and column names, writes them back as text, and applies
 * them. WeightOf and ThreeWeights do the strict reading for both the Y:U:V form and the names with
 * "_". YuvColumnName decides the one spelling of a column, and YuvColumnWeights holds names with
 * "_" against it, so a change to the naming must keep both in agreement.
 */
#include "common/plane_weights.h"

#include <cctype>
#include <vector>

namespace {

constexpr int kMostWeight = 999;

// A positive whole number below 1000, digits alone.
std::optional<int> WeightOf(const std::string& text)
{
    // At most three digits, so stoi cannot overflow. Refusing a leading zero rules out 0 and
    // second spellings such as 06.
    if (text.empty() || text.size() > 3 || text[0] == '0')
        return std::nullopt;
    for (const char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
    const int weight = std::stoi(text);
    return weight <= kMostWeight ? std::optional<int>(weight) : std::nullopt;
}

std::optional<PlaneWeights> ThreeWeights(const std::string& text, char separator)
{
    std::vector<int> weights;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(separator, start);
        // The last part runs to the end of the text. After a closing separator, as in "6:1:", it
        // is empty and refused.
        const std::optional<int> weight = WeightOf(text.substr(start, end == std::string::npos ? end : end - start));
        if (!weight.has_value())
            return std::nullopt;
        weights.push_back(*weight);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    // Too few or too many parts, such as 6:1 or 6:1:1:1, fail here.
    if (weights.size() != 3)
        return std::nullopt;
    return PlaneWeights{weights[0], weights[1], weights[2]};
}

}  // namespace

const char kWeightWords[] = "awcy (6:1:1), avm (PSNR YUV 14:1:1, wAverage 23:1:1, APSNR YUV 4:1:1) or Y:U:V";

std::optional<WeightSet> WeightSetOf(const std::string& word)
{
    // The weights of awcy are the default values of WeightSet.
    if (word == "awcy")
        return WeightSet{};
    // In the order kWeightWords names them: PSNR YUV, wAverage, APSNR YUV.
    if (word == "avm")
        return WeightSet{{14, 1, 1}, {23, 1, 1}, {4, 1, 1}};
    const std::optional<PlaneWeights> weights = ThreeWeights(word, ':');
    if (!weights.has_value())
        return std::nullopt;
    return WeightSet{*weights, *weights, *weights};
}

// Gives the form WeightSetOf reads, such as 14:1:1.
std::string WeightsText(const PlaneWeights& weights)
{
    return std::to_string(weights.y) + ":" + std::to_string(weights.u) + ":" + std::to_string(weights.v);
}

// One-digit weights run together, 6, 1, 1 as yuv611. With a longer one, "_" marks where a weight
// ends: yuv14_1_1, since yuv1411 could also be 1, 41, 1.
std::string YuvColumnName(const PlaneWeights& weights)
{
    if (weights.y < 10 && weights.u < 10 && weights.v < 10)
        return "yuv" + std::to_string(weights.y) + std::to_string(weights.u) + std::to_string(weights.v);
    return "yuv" + std::to_string(weights.y) + "_" + std::to_string(weights.u) + "_" + std::to_string(weights.v);
}

std::optional<PlaneWeights> YuvColumnWeights(const std::string& column)
{
    if (column.rfind("yuv", 0) != 0)
        return std::nullopt;
    const std::string weights = column.substr(3);
    if (weights.find('_') != std::string::npos) {
        // yuv6_1_1 parses, but its weights are named yuv611, so it is refused.
        const std::optional<PlaneWeights> found = ThreeWeights(weights, '_');
        // One name a column: a name of one-digit weights is written without _.
        return found.has_value() && YuvColumnName(*found) == column ? found : std::nullopt;
    }
    if (weights.size() != 3)
        return std::nullopt;
    // Zero is no weight here either: yuv601 is refused.
    for (const char c : weights)
        if (c < '1' || c > '9')
            return std::nullopt;
    return PlaneWeights{weights[0] - '0', weights[1] - '0', weights[2] - '0'};
}

// The weighted mean: 6:1:1 with 40, 44 and 44 gives (240 + 44 + 44) / 8 = 41. The weights must not
// add up to 0; those read above are at least 1 each.
double Weighed(const PlaneWeights& weights, double y, double u, double v)
{
    return (weights.y * y + weights.u * u + weights.v * v) / (weights.y + weights.u + weights.v);
}
