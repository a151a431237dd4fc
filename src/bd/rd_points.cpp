#include "bd/rd_points.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>

#include "common/file_path.h"
#include "common/settings.h"

namespace {

std::string Where(const std::string& file, int line)
{
    return "file " + file + " line " + std::to_string(line);
}

// A whole word as a finite decimal number; none for anything else.
std::optional<double> DecimalNumber(const std::string& word)
{
    double value = 0;
    const char* end = word.data() + word.size();
    const auto [stop, error] = std::from_chars(word.data(), end, value);
    if (error != std::errc() || stop != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

double QualityFromReport(const std::string& reportName, const QualityField& field, const std::string& where)
{
    std::ifstream stream(reportName, std::ios::binary);
    if (!stream)
        ErrorExit("Can't open report " + reportName + " named in " + where);
    const nlohmann::json report = nlohmann::json::parse(stream, nullptr, false);
    if (report.is_discarded())
        ErrorExit("Report " + reportName + " named in " + where + " is not JSON");
    const nlohmann::json* figures = &report;
    for (const std::string& key : {std::string("summary"), field.metric, field.statistic}) {
        if (!figures->is_object() || !figures->contains(key)) {
            figures = nullptr;
            break;
        }
        figures = &(*figures)[key];
    }
    std::string column = field.column.value_or("y");
    if (figures != nullptr && !field.column.has_value() && figures->is_object() && !figures->contains("y"))
        column = "all";
    const std::string path = "summary." + field.metric + "." + field.statistic + "." + column;
    if (figures == nullptr || !figures->is_object() || !figures->contains(column) || !(*figures)[column].is_number())
        ErrorExit("Report " + reportName + " named in " + where + " has no " + path);
    return (*figures)[column].get<double>();
}

RdPoint ReadPoint(const std::string& text, const std::string& file, int line, const QualityField& field,
                  std::vector<std::string>& reports)
{
    const std::string where = Where(file, line);
    const size_t rateEnd = text.find_first_of(" \t");
    const std::string rateWord = text.substr(0, rateEnd);
    const std::optional<double> rate = DecimalNumber(rateWord);
    if (!rate.has_value() || *rate <= 0)
        ErrorExit("Bad rate " + rateWord + " in " + where + ": a rate is a decimal number above 0");
    const size_t restStart = rateEnd == std::string::npos ? std::string::npos : text.find_first_not_of(" \t", rateEnd);
    if (restStart == std::string::npos)
        ErrorExit("No quality in " + where + ": give RATE QUALITY or RATE REPORT");
    const std::string rest = text.substr(restStart, text.find_last_not_of(" \t") + 1 - restStart);
    RdPoint point;
    point.rate = *rate;
    point.line = line;
    const std::optional<double> quality = DecimalNumber(rest);
    if (quality.has_value()) {
        point.quality = *quality;
    } else {
        reports.push_back(rest[0] == '/' ? rest : FolderPrefix(file) + rest);
        point.quality = QualityFromReport(reports.back(), field, where);
    }
    return point;
}

// Bjontegaard's fits need one curve: rate and quality rising together.
void CheckCurve(const RdCurve& curve)
{
    if (curve.points.size() < 2)
        ErrorExit("File " + curve.file + " holds fewer than 2 points");
    for (size_t k = 1; k < curve.points.size(); ++k) {
        const RdPoint& before = curve.points[k - 1];
        const RdPoint& point = curve.points[k];
        if (point.rate == before.rate)
            ErrorExit("Two encodes of one rate in " + curve.file + " lines " + std::to_string(before.line) + " and " +
                      std::to_string(point.line));
        if (point.quality <= before.quality)
            ErrorExit("Quality does not rise with rate in " + Where(curve.file, point.line) +
                      " (its rate is above that of line " + std::to_string(before.line) + ", its quality is not)");
    }
}

}  // namespace

RdCurve ReadRdCurve(const std::string& file, const std::string& label, const QualityField& field)
{
    std::ifstream stream(file);
    if (!stream)
        ErrorExit("Can't open file " + file);
    RdCurve curve;
    curve.file = file;
    curve.label = label;
    std::string text;
    for (int line = 1; std::getline(stream, text); ++line) {
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
        const size_t start = text.find_first_not_of(" \t");
        if (start == std::string::npos || text[start] == '#')
            continue;
        curve.points.push_back(ReadPoint(text.substr(start), file, line, field, curve.reports));
    }
    if (stream.bad())
        ErrorExit("Can't read file " + file);
    std::stable_sort(curve.points.begin(), curve.points.end(),
                     [](const RdPoint& a, const RdPoint& b) { return a.rate < b.rate; });
    CheckCurve(curve);
    return curve;
}
