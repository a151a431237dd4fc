#include "campaign/campaign_table.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>

#include "bd/bd_delta.h"
#include "bd/bd_report.h"
#include "bd/rd_points.h"
#include "campaign/campaign_job.h"
#include "campaign/manifest.h"
#include "common/decimal.h"
#include "common/settings.h"
#include "output/document_file.h"

namespace {

// One column of a metric the reports hold: psnr:y, ssim:all, ...
struct Column {
    std::string metric;
    std::string column;
};

// One cell: a BD-rate, or why there is none.
struct Cell {
    std::string sequence;
    std::string category;
    std::string config;
    std::string metric;
    std::string column;
    std::string method;
    std::optional<double> bdRate;
    int points = 0;
    std::string reason;
    std::optional<BdDelta> delta;
};

nlohmann::json ReadJson(const std::string& path)
{
    std::ifstream stream(path, std::ios::binary);
    if (!stream)
        return nlohmann::json();
    return nlohmann::json::parse(stream, nullptr, false);
}

// The reports' summaries and metrics, each file read once however many
// cells need it; the frames are not kept.
class Reports {
public:
    const nlohmann::json& Of(const std::string& path)
    {
        auto found = reports_.find(path);
        if (found == reports_.end()) {
            const nlohmann::json report = ReadJson(path);
            nlohmann::json kept;
            if (report.is_object() && report.contains("summary") && report.contains("metrics")) {
                kept["summary"] = report["summary"];
                kept["metrics"] = report["metrics"];
            }
            found = reports_.emplace(path, std::move(kept)).first;
        }
        return found->second;
    }

private:
    std::map<std::string, nlohmann::json> reports_;
};

// Why an encode has no report: its failure where the run recorded one.
std::string MissingReason(const std::map<std::string, std::string>& failures, const std::string& key,
                          const CampaignEncode& encode)
{
    const auto failure = failures.find(key);
    if (failure != failures.end())
        return "failed: " + encode.path + ": " + failure->second;
    return "no report of " + encode.path;
}

// The points of one configuration of one sequence for one column, or why
// there are none.
struct Curve {
    RdCurve curve;
    std::string reason;
};

Curve CurveOf(const std::string& out, const CampaignSequence& sequence, const std::string& config,
              const Column& column, const TableSettings& settings, const std::map<std::string, std::string>& failures,
              Reports& reports)
{
    Curve result;
    result.curve.file = sequence.name + "/" + config;
    for (const CampaignEncode& encode : sequence.encodes) {
        if (encode.config != config)
            continue;
        const std::string key = sequence.name + "/" + config + "/" + encode.path;
        const nlohmann::json& report = reports.Of(ReportPath(out, sequence, encode));
        if (!report.is_object() || !report.contains("summary")) {
            result.reason = MissingReason(failures, key, encode);
            return result;
        }
        RdPoint point;
        point.line = encode.line;
        // The manifest's rate where it gives one, else the encode's own.
        std::string lacking;
        const std::optional<double> rate = encode.rate.has_value() ? encode.rate : EncodedRateOf(report, lacking);
        const QualityField field{column.metric, settings.statistic, column.column, settings.decibels};
        const std::optional<double> quality = rate.has_value() ? QualityOf(report, field, lacking) : std::nullopt;
        if (!quality.has_value() || !std::isfinite(*quality)) {
            result.reason = "the report of " + encode.path + " has no " + (lacking.empty() ? "finite quality" : lacking);
            return result;
        }
        point.rate = *rate;
        point.quality = *quality;
        result.curve.points.push_back(point);
    }
    std::stable_sort(result.curve.points.begin(), result.curve.points.end(),
                     [](const RdPoint& a, const RdPoint& b) { return a.rate < b.rate; });
    if (result.curve.points.size() < 2) {
        result.reason = "fewer than 2 points";
        return result;
    }
    for (size_t k = 1; k < result.curve.points.size(); ++k)
        if (result.curve.points[k].rate == result.curve.points[k - 1].rate ||
            result.curve.points[k].quality <= result.curve.points[k - 1].quality)
            result.reason = "quality does not rise with rate";
    return result;
}

// The columns the reports of a campaign hold, in the order of the metrics
// and then of their columns.
std::vector<Column> ColumnsOf(const std::string& out, const Manifest& manifest, const TableSettings& settings,
                              Reports& reports)
{
    std::vector<Column> columns;
    for (const CampaignSequence& sequence : manifest.sequences) {
        for (const CampaignEncode& encode : sequence.encodes) {
            const nlohmann::json& report = reports.Of(ReportPath(out, sequence, encode));
            if (!report.is_object() || !report.contains("metrics") || !report.contains("summary"))
                continue;
            for (const nlohmann::json& metric : report["metrics"]) {
                const std::string name = metric.get<std::string>();
                if (settings.metric.has_value() && *settings.metric != name)
                    continue;
                const nlohmann::json mean = report["summary"].value(name, nlohmann::json::object())
                                                .value("mean", nlohmann::json::object());
                for (const char* column : {"y", "u", "v", "all"}) {
                    if (!mean.contains(column))
                        continue;
                    if (settings.columns.has_value()) {
                        const std::string list = "," + *settings.columns + ",";
                        if (list.find(std::string(",") + column + ",") == std::string::npos)
                            continue;
                    }
                    columns.push_back({name, column});
                }
            }
            return columns;
        }
    }
    return columns;
}

std::string Percent(const std::optional<double>& value)
{
    if (!value.has_value())
        return "n/a";
    const std::string text = FixedText(*value, 4);
    return text.find_first_not_of("-0.") == std::string::npos ? text.substr(text[0] == '-' ? 1 : 0) : text;
}

std::string CsvField(const std::string& text)
{
    if (text.find_first_of(",\"\n\r") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (const char c : text)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

}  // namespace

void RunCampaignTable(const TableSettings& settings)
{
    const std::string out = settings.out;
    const Manifest manifest = ReadManifest(out + "/manifest.csv", false);
    const std::string anchor = settings.anchor.value_or(manifest.configs.front());
    if (std::find(manifest.configs.begin(), manifest.configs.end(), anchor) == manifest.configs.end())
        ErrorExit("Campaign " + out + " has no config " + anchor);
    std::map<std::string, std::string> failures;
    const nlohmann::json failed = ReadJson(out + "/failed.json");
    if (failed.is_object() && failed.contains("failed"))
        for (const nlohmann::json& failure : failed["failed"])
            failures[failure.value("sequence", "") + "/" + failure.value("config", "") + "/" +
                     failure.value("encode", "")] = failure.value("message", "");
    const std::vector<BdMethod> methods = MethodsOf(settings.methods);
    Reports reports;
    const std::vector<Column> columns = ColumnsOf(out, manifest, settings, reports);
    std::vector<std::string> tested;
    for (const std::string& config : manifest.configs)
        if (config != anchor)
            tested.push_back(config);

    std::vector<Cell> cells;
    for (const CampaignSequence& sequence : manifest.sequences) {
        for (const std::string& config : tested) {
            for (const Column& column : columns) {
                const Curve anchorCurve = CurveOf(out, sequence, anchor, column, settings, failures, reports);
                const Curve testCurve = CurveOf(out, sequence, config, column, settings, failures, reports);
                std::string reason = !anchorCurve.reason.empty() ? "anchor: " + anchorCurve.reason
                                     : !testCurve.reason.empty() ? testCurve.reason
                                                                 : "";
                std::optional<BdDelta> delta;
                if (reason.empty()) {
                    const double low = std::max(anchorCurve.curve.points.front().quality,
                                                testCurve.curve.points.front().quality);
                    const double high =
                        std::min(anchorCurve.curve.points.back().quality, testCurve.curve.points.back().quality);
                    if (low >= high)
                        reason = "no overlap";
                    else
                        delta = CompareCurves(anchorCurve.curve, testCurve.curve);
                }
                for (const BdMethod method : methods) {
                    Cell cell{sequence.name, sequence.category, config, column.metric, column.column,
                              MethodKey(method), std::nullopt, static_cast<int>(testCurve.curve.points.size()),
                              reason, delta};
                    if (delta.has_value()) {
                        cell.bdRate = delta->rate.Of(method);
                        if (!cell.bdRate.has_value())
                            cell.reason = "fewer than " + std::to_string(LeastPoints(method)) + " points";
                    }
                    cells.push_back(cell);
                }
            }
        }
    }
    // The plain mean of the sequences' BD-rates, over the set and per
    // category, with the count of sequences that had one.
    std::vector<std::string> categories;
    for (const CampaignSequence& sequence : manifest.sequences)
        if (!sequence.category.empty() &&
            std::find(categories.begin(), categories.end(), sequence.category) == categories.end())
            categories.push_back(sequence.category);
    std::sort(categories.begin(), categories.end());
    std::vector<Cell> means;
    const size_t perSequence = cells.size();
    for (const std::string& config : tested) {
        for (const Column& column : columns) {
            for (const BdMethod method : methods) {
                std::vector<std::string> groups = {""};
                groups.insert(groups.end(), categories.begin(), categories.end());
                for (const std::string& category : groups) {
                    double sum = 0;
                    int count = 0;
                    for (size_t i = 0; i < perSequence; ++i) {
                        const Cell& cell = cells[i];
                        if (cell.config == config && cell.metric == column.metric && cell.column == column.column &&
                            cell.method == MethodKey(method) && (category.empty() || cell.category == category) &&
                            cell.bdRate.has_value()) {
                            sum += *cell.bdRate;
                            ++count;
                        }
                    }
                    Cell mean{category.empty() ? "mean" : "mean:" + category, category, config, column.metric,
                              column.column, MethodKey(method), std::nullopt, count, "", std::nullopt};
                    if (count > 0)
                        mean.bdRate = sum / count;
                    else
                        mean.reason = "no sequence has a BD-rate";
                    means.push_back(mean);
                }
            }
        }
    }
    cells.insert(cells.end(), means.begin(), means.end());

    // table.csv, long form.
    std::string csv = "sequence,category,config,anchor,metric,column,method,bd_rate,points,reason\n";
    nlohmann::ordered_json json;
    json["anchor"] = anchor;
    json["statistic"] = settings.statistic;
    json["decibels"] = settings.decibels;
    json["cells"] = nlohmann::ordered_json::array();
    for (const Cell& cell : cells) {
        csv += CsvField(cell.sequence) + "," + CsvField(cell.category) + "," + CsvField(cell.config) + "," +
               CsvField(anchor) + "," + cell.metric + "," + cell.column + "," + cell.method + "," +
               (cell.bdRate.has_value() ? ShortestText(*cell.bdRate) : "") + "," + std::to_string(cell.points) +
               "," + CsvField(cell.reason) + "\n";
        nlohmann::ordered_json entry;
        entry["sequence"] = cell.sequence;
        entry["category"] = cell.category;
        entry["config"] = cell.config;
        entry["metric"] = cell.metric;
        entry["column"] = cell.column;
        entry["method"] = cell.method;
        entry["bd_rate"] = cell.bdRate.has_value() ? nlohmann::ordered_json(*cell.bdRate) : nlohmann::ordered_json();
        entry["points"] = cell.points;
        entry["reason"] = cell.reason.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(cell.reason);
        if (cell.delta.has_value()) {
            entry["overlap"]["quality"] = {cell.delta->qualityLow, cell.delta->qualityHigh};
            entry["overlap"]["rate"] = cell.delta->ratesOverlap
                                           ? nlohmann::ordered_json{cell.delta->rateLow, cell.delta->rateHigh}
                                           : nlohmann::ordered_json();
        } else {
            entry["overlap"] = nullptr;
        }
        json["cells"].push_back(entry);
    }
    if (!WriteDocumentFile(out + "/table.csv", csv))
        ErrorExit("Can't write file " + out + "/table.csv");
    if (!WriteDocumentFile(out + "/table.json", json.dump() + "\n"))
        ErrorExit("Can't write file " + out + "/table.json");

    // The aligned table: sequences as rows, each tested config's columns as
    // columns, one block per method.
    for (const BdMethod method : methods) {
        std::vector<std::vector<std::string>> rows;
        std::vector<std::string> header = {std::string("BD-rate % (") + MethodName(method) + ") against " + anchor};
        for (const std::string& config : tested)
            for (const Column& column : columns)
                header.push_back(config + " " + column.metric + ":" + column.column);
        rows.push_back(header);
        std::vector<std::string> names;
        for (const CampaignSequence& sequence : manifest.sequences)
            names.push_back(sequence.name);
        names.push_back("mean");
        for (const std::string& category : categories)
            names.push_back("mean:" + category);
        for (const std::string& name : names) {
            std::vector<std::string> row = {name};
            for (const std::string& config : tested)
                for (const Column& column : columns)
                    for (const Cell& cell : cells)
                        if (cell.sequence == name && cell.config == config && cell.metric == column.metric &&
                            cell.column == column.column && cell.method == MethodKey(method))
                            row.push_back(cell.bdRate.has_value()
                                              ? Percent(cell.bdRate) +
                                                    (name.rfind("mean", 0) == 0 ? " (" + std::to_string(cell.points) + ")"
                                                                                : "")
                                              : "n/a (" + cell.reason + ")");
            rows.push_back(row);
        }
        std::vector<size_t> widths(header.size(), 0);
        for (const auto& row : rows)
            for (size_t i = 0; i < row.size() && i < widths.size(); ++i)
                widths[i] = std::max(widths[i], row[i].size());
        for (const auto& row : rows) {
            std::string line;
            for (size_t i = 0; i < row.size(); ++i) {
                line += row[i];
                if (i + 1 < row.size())
                    line += std::string(widths[i] - row[i].size() + 2, ' ');
            }
            std::printf("%s\n", line.c_str());
        }
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        ErrorExit("Can't write standard output");
}
