/*
 * Turns a text list of encodes into a curve sorted by rate, or ends the run with a message naming
 * what is wrong. ReadRdCurve takes the file line by line and hands each encode to ReadPoint, which
 * takes typed figures as they are and looks the others up in JSON reports through QualityOf and
 * EncodedRateOf. Those two don't end the run: they return none and fill lacking, which the helpers
 * here put into the error message. Sorting and CheckCurve come last, since the check compares
 * neighbours only.
 */
#include "bd/rd_points.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string_view>

#include "common/plane_weights.h"
#include "common/file_path.h"
#include "common/settings.h"
#include "format/metrics.h"

namespace {

std::string Where(const std::string& file, int line)
{
    return "file " + file + " line " + std::to_string(line);
}

// What a word is as a decimal number, a leading + allowed: none, a finite
// number, or one that parses but is not finite (nan, inf, 1e309).
enum class NumberWord { None, Finite, NotFinite };

// The whole word must be the number: "30.5" is Finite, while "30.5x" is None and so can be taken
// as a report's name. On None, value may still have been overwritten (30.5 here), so callers must
// set it themselves.
NumberWord ParseNumber(const std::string& word, double& value)
{
    std::string_view text = word;
    // from_chars takes no leading +, so one is dropped here. A second sign stays in place, so that
    // "+-5" is no number instead of -5.
    if (text.size() > 1 && text[0] == '+' && text[1] != '+' && text[1] != '-')
        text.remove_prefix(1);
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || stop != end)
        return NumberWord::None;
    // from_chars leaves value untouched when out of range, so strtod tells the two cases apart:
    // 1e309 gives infinity, 1e-400 gives 0 or nearly so, which is Finite.
    if (error == std::errc::result_out_of_range) {
        // Too large is no finite number; too small is as near 0 as a double gets.
        value = std::strtod(std::string(text).c_str(), nullptr);
        return std::isfinite(value) ? NumberWord::Finite : NumberWord::NotFinite;
    }
    if (error != std::errc())
        return NumberWord::None;
    return std::isfinite(value) ? NumberWord::Finite : NumberWord::NotFinite;
}

std::vector<std::string> Words(const std::string& text)
{
    std::vector<std::string> words;
    for (size_t start = text.find_first_not_of(" \t"); start != std::string::npos;
         start = text.find_first_not_of(" \t", start)) {
        const size_t end = text.find_first_of(" \t", start);
        words.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        // After the last word end is npos, and a search from npos finds nothing, which ends the
        // loop.
        start = end;
    }
    return words;
}

nlohmann::json ReadReport(const std::string& reportName, const std::string& where)
{
    std::ifstream stream(reportName, std::ios::binary);
    if (!stream)
        ErrorExit("Can't open report " + reportName + " named in " + where);
    // With exceptions off, a parse error gives a discarded value, which the next check turns into
    // a message naming the report and the line.
    nlohmann::json report = nlohmann::json::parse(stream, nullptr, false);
    if (report.is_discarded())
        ErrorExit("Report " + reportName + " named in " + where + " is not JSON");
    return report;
}

double QualityFromReport(const nlohmann::json& report, const std::string& reportName, const QualityField& field,
                         const std::string& where)
{
    std::string lacking;
    const std::optional<double> quality = QualityOf(report, field, lacking);
    // A missing figure and one that is not finite get separate messages. CheckCurve relies on the
    // second check, because comparisons with NaN are false and would let such a point through.
    if (!quality.has_value())
        ErrorExit("Report " + reportName + " named in " + where + " has no " + lacking);
    if (!std::isfinite(*quality))
        ErrorExit("Quality of report " + reportName + " named in " + where + " is not a number");
    return *quality;
}

double RateFromReport(const nlohmann::json& report, const std::string& reportName, const std::string& where)
{
    std::string lacking;
    const std::optional<double> rate = EncodedRateOf(report, lacking);
    if (!rate.has_value())
        ErrorExit("Report " + reportName + " named in " + where + " has no " + lacking + ": give RATE REPORT");
    return *rate;
}

// A report's PSNR peak: its settings' peak where -p was given, else max;
// 8-bit frames have one peak either way.
std::string PeakOf(const nlohmann::json& report)
{
    // value() throws on anything but an object. ReadPoint calls this only after QualityFromReport,
    // which has by then ended the run for a report that is no object.
    const nlohmann::json settings = report.value("settings", nlohmann::json::object());
    const nlohmann::json format = report.value("format", nlohmann::json());
    // A report without a format, or a format without bit_depth, counts as 8-bit and gives "max".
    const bool eightBit = !format.is_object() || format.value("bit_depth", 8) == 8;
    if (eightBit || !settings.is_object() || !settings.contains("peak") || !settings["peak"].is_string())
        return "max";
    return settings["peak"].get<std::string>();
}

RdPoint ReadPoint(const std::string& text, const std::string& file, int line, const QualityField& field,
                  std::vector<std::string>& reports, std::vector<std::string>& peaks)
{
    const std::string where = Where(file, line);
    const std::vector<std::string> words = Words(text);
    // Words can't be quoted, so a report name with a space in it splits in two and can end up
    // here.
    if (words.size() > 2)
        ErrorExit("Bad line in " + where + ": give RATE QUALITY or RATE REPORT");
    RdPoint point;
    point.line = line;
    // A report alone: the rate is that of the encode it measured.
    if (words.size() == 1 && ParseNumber(words[0], point.rate) == NumberWord::None) {
        // Needs at least one word, which holds because ReadRdCurve skips blank lines. The path
        // goes into reports here and its peak into peaks once the report is read, so the two lists
        // keep the same order.
        reports.push_back(words[0][0] == '/' ? words[0] : FolderPrefix(file) + words[0]);
        const nlohmann::json report = ReadReport(reports.back(), where);
        point.rate = RateFromReport(report, reports.back(), where);
        point.quality = QualityFromReport(report, reports.back(), field, where);
        peaks.push_back(PeakOf(report));
        return point;
    }
    // Reached with two words, or with one that reads as a number. With two, the first must be a
    // rate, and a report's name there is refused as a bad rate.
    const NumberWord rate = ParseNumber(words[0], point.rate);
    if (rate == NumberWord::NotFinite)
        ErrorExit("Rate " + words[0] + " in " + where + " is not a number");
    // Rates are used by their logarithm, which 0 and negative numbers don't have.
    if (rate == NumberWord::None || point.rate <= 0)
        ErrorExit("Bad rate " + words[0] + " in " + where + ": a rate is a decimal number above 0");
    if (words.size() < 2)
        ErrorExit("No quality in " + where + ": give RATE QUALITY or RATE REPORT");
    const std::string& quality = words[1];
    switch (ParseNumber(quality, point.quality)) {
    case NumberWord::Finite:
        // Only typed figures are converted here, 0.99 becoming 20 dB. One from a report comes out
        // of QualityOf already in the field's unit, and converting it again would spoil it.
        if (field.decibels)
            point.quality = SimilarityDecibels(point.quality);
        break;
    case NumberWord::NotFinite:
        ErrorExit("Quality " + quality + " in " + where + " is not a number");
    case NumberWord::None:
        reports.push_back(quality[0] == '/' ? quality : FolderPrefix(file) + quality);
        {
            const nlohmann::json report = ReadReport(reports.back(), where);
            point.quality = QualityFromReport(report, reports.back(), field, where);
            peaks.push_back(PeakOf(report));
        }
        break;
    }
    return point;
}

// Bjontegaard's fits need one curve: rate and quality rising together.
void CheckCurve(const RdCurve& curve)
{
    if (curve.points.size() < 2)
        ErrorExit("File " + curve.file + " holds fewer than 2 points");
    // Comparing neighbours is enough because the points are sorted by rate. Equal quality is
    // refused too: 1000 at 40 and 2000 at 40 make no rising curve.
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

std::optional<double> QualityOf(const nlohmann::json& report, const QualityField& field, std::string& lacking)
{
    const nlohmann::json* figures = &report;
    // In decibels the mean is the report's own mean_db; a least or greatest
    // value is converted as it is.
    const bool meanInDecibels = field.decibels && field.statistic == "mean";
    const bool convert = field.decibels && !meanInDecibels;
    const std::string statistic = meanInDecibels ? "mean_db" : field.statistic;
    // Walks down summary, metric and statistic. A missing step leaves figures null, which number()
    // below answers with none, so the message naming the lacking figure is made further down.
    for (const std::string& key : {std::string("summary"), field.metric, statistic}) {
        if (!figures->is_object() || !figures->contains(key)) {
            figures = nullptr;
            break;
        }
        figures = &(*figures)[key];
    }
    // libvmaf's metrics of one value have no columns.
    if (figures != nullptr && figures->is_number())
        return figures->get<double>();
    // A column that is there but holds no number, such as null, counts as lacking.
    const auto number = [&](const std::string& column) -> std::optional<double> {
        if (figures == nullptr || !figures->is_object() || !figures->contains(column) || !(*figures)[column].is_number())
            return std::nullopt;
        return (*figures)[column].get<double>();
    };
    std::string column = field.column.value_or("y");
    // Only a column nobody asked for falls back to "all"; a requested one that is missing is
    // reported as lacking.
    if (figures != nullptr && !field.column.has_value() && figures->is_object() && !figures->contains("y"))
        column = "all";
    // "psnr_yuv611" loses its first five characters to give "yuv611" for the weights, and its
    // planes are read from the psnr_ columns. With 6:1:1, planes of 40, 44 and 44 give (240 + 44 +
    // 44) / 8 = 41.
    const bool library = column.rfind("psnr_yuv", 0) == 0;
    if (const std::optional<PlaneWeights> weights = YuvColumnWeights(library ? column.substr(5) : column)) {
        // Test conditions rank by one PSNR of the three planes, weighted 6:1:1
        // or as their version does (libvmaf's set names them psnr_y, psnr_cb
        // and psnr_cr).
        double planes[3] = {};
        const char* const names[] = {library ? "psnr_y" : "y", library ? "psnr_cb" : "u", library ? "psnr_cr" : "v"};
        for (int i = 0; i < 3; ++i) {
            const std::optional<double> value = number(names[i]);
            if (!value.has_value()) {
                lacking = "summary." + field.metric + "." + statistic + "." + names[i] + " (" +
                          (library ? column.substr(5) : column) + " weighs the Y, U and V columns)";
                return std::nullopt;
            }
            planes[i] = *value;
        }
        return Weighed(*weights, planes[0], planes[1], planes[2]);
    }
    const std::optional<double> value = number(column);
    if (!value.has_value()) {
        lacking = "summary." + field.metric + "." + statistic + "." + column;
        return std::nullopt;
    }
    return convert ? SimilarityDecibels(*value) : *value;
}

std::optional<double> EncodedRateOf(const nlohmann::json& report, std::string& lacking)
{
    const std::string path = "summary.encoded.rec.rate.kbps";
    const nlohmann::json* rate = &report;
    for (const char* key : {"summary", "encoded", "rec", "rate"}) {
        if (!rate->is_object() || !rate->contains(key)) {
            lacking = path + " (a report of an encoded reconstruction has)";
            return std::nullopt;
        }
        rate = &(*rate)[key];
    }
    // Indexing a const JSON value needs each key to exist, which the loop above has just made sure
    // of.
    const nlohmann::json& reason = report["summary"]["encoded"]["rec"].value("rate_reason", nlohmann::json());
    if (rate->is_null() && reason.is_string()) {
        lacking = "rate (" + reason.get<std::string>() + ")";
        return std::nullopt;
    }
    // Written as not above 0, the test refuses zero, negative and NaN rates alike, so
    // RateFromReport's callers need no check of their own.
    if (!rate->is_object() || !rate->contains("kbps") || !(*rate)["kbps"].is_number() ||
        !((*rate)["kbps"].get<double>() > 0)) {
        lacking = path + " (no frame rate: give -F to seqmeter)";
        return std::nullopt;
    }
    return (*rate)["kbps"].get<double>();
}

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
        // Editors on other systems start a file with a byte-order mark and
        // end its lines with CR LF.
        if (line == 1 && text.compare(0, 3, "\xEF\xBB\xBF") == 0)
            text.erase(0, 3);
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
        const size_t start = text.find_first_not_of(" \t");
        // A # counts only as the first character after blanks. In "1000 38 # note" it is one word
        // too many, and ReadPoint refuses the line.
        if (start == std::string::npos || text[start] == '#')
            continue;
        curve.points.push_back(ReadPoint(text.substr(start), file, line, field, curve.reports, curve.peaks));
    }
    // getline stops alike at the end of the file and on a read error; only bad() tells them apart,
    // so a half-read file isn't taken for a shorter curve.
    if (stream.bad())
        ErrorExit("Can't read file " + file);
    // Stable, so encodes of one rate stay in file order and CheckCurve names the earlier line
    // first.
    std::stable_sort(curve.points.begin(), curve.points.end(),
                     [](const RdPoint& a, const RdPoint& b) { return a.rate < b.rate; });
    CheckCurve(curve);
    return curve;
}
