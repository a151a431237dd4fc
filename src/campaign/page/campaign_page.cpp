/*
 * Builds a campaign's single HTML page by putting all its data, as one JSON object, into a
 * template. RunCampaignPage gathers the table's cells first, since their plan settles the metrics,
 * columns and configs that the helpers then turn into JSON. One CampaignReports serves both the
 * cells and the curves, while the per-frame series are read straight from the report files on a
 * worker pool. The finished JSON goes through ScriptSafe before it enters the template, and the
 * page is written once, at the very end.
 */
#include "campaign/page/campaign_page.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "bd/bd_report.h"
#include "campaign/files/out_layout.h"
#include "campaign/measure/campaign_reports.h"
#include "campaign/page/page_frames.h"
#include "campaign/table/mean_rows.h"
#include "campaign/table/table_plan.h"
#include "common/settings.h"
#include "common/worker_pool.h"
#include "run/position/run_checks.h"
#include "output/document_file.h"

// The page's HTML as null-terminated text, defined elsewhere. It must hold the marker that
// RunCampaignPage replaces with the data.
extern const char kPageTemplate[];

namespace {

using Json = nlohmann::ordered_json;

// Returns the file byte for byte. A file that can't be opened gives an empty string and no error,
// which FactsJson then turns into an empty fact.
std::string FileText(const std::string& path)
{
    std::ifstream stream(path, std::ios::binary);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

std::string Now()
{
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    gmtime_r(&now, &utc);
    // The format gives 20 characters, so they and the terminator fit in 32. The Z holds because
    // gmtime_r fills utc in UTC, not local time.
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// A default Json is null, which keeps a missing value apart from a measured 0.
Json Nullable(const std::optional<double>& value)
{
    return value.has_value() ? Json(*value) : Json();
}

Json CellsJson(const std::vector<TableCell>& cells)
{
    Json list = Json::array();
    // Each cell becomes an array of 11 values without keys, so a value's position is its only
    // name: a reader finds the BD-rate at index 6 and the mean flag at 10. Adding or moving a
    // value shifts the others for whoever reads the data.
    for (const TableCell& cell : cells)
        list.push_back(Json::array({cell.sequence, cell.category, cell.config, cell.column.metric + ":" + cell.column.column,
                                    cell.method, cell.range, Nullable(cell.bdRate),
                                    cell.reason.empty() ? Json() : Json(cell.reason), cell.points,
                                    cell.sequences.has_value() ? Json(*cell.sequences) : Json(), cell.IsMean()}));
    return list;
}

// Points by rate, each with the index of its encode among the sequence's,
// and why they make no curve, where they do not.
Json PointsJson(const CampaignSequence& sequence, const std::vector<CurvePoint>& points, const std::string& reason)
{
    Json entry;
    entry["points"] = Json::array();
    // The index comes from pointer subtraction, so each point's encode must point into this very
    // sequence's encodes, not into a copy. It is then the index of the same encode in what
    // SequencesJson lists.
    for (const CurvePoint& point : points)
        entry["points"].push_back(
            Json::array({point.rate, point.quality, static_cast<int64_t>(point.encode - sequence.encodes.data())}));
    entry["reason"] = reason.empty() ? Json() : Json(reason);
    return entry;
}

// Each sequence's points per config and column, by rate, with the index of
// their encode among the sequence's.
Json CurvesJson(const CampaignCells& campaign, CampaignReports& reports)
{
    Json curves = Json::object();
    for (const CampaignSequence& sequence : campaign.manifest->sequences) {
        // Taking the entry before the configs are checked means that a sequence with none of them
        // still appears, as null.
        Json& ofSequence = curves[sequence.name];
        for (const std::string& config : campaign.manifest->configs) {
            if (!sequence.HasConfig(config))
                continue;
            const std::vector<std::string> rungs = LadderRungs(sequence, config, config);
            for (const TableColumn& column : campaign.plan.columns) {
                std::string reason;
                // PointsJson takes reason by reference and reads it only in its body, after
                // CurvePoints has returned. Taken by value, it could be copied before CurvePoints
                // sets it, as the order of arguments is not fixed.
                Json entry = PointsJson(sequence, CurvePoints(campaign.plan, sequence, config, column, reports, reason),
                                        reason);
                // A ladder's: its hull, drawn bold, and each rung's curve, thin.
                if (!rungs.empty()) {
                    const std::vector<CurvePoint> hull =
                        HullPoints(campaign.plan, sequence, config, column, reports, reason);
                    entry["hull"] = PointsJson(sequence, hull, reason);
                    entry["rungs"] = Json::array();
                    for (const std::string& rung : rungs) {
                        Json ofRung = PointsJson(
                            sequence, CurvePoints(campaign.plan, sequence, config, column, reports, reason, &rung), reason);
                        ofRung["rung"] = rung;
                        entry["rungs"].push_back(ofRung);
                    }
                }
                ofSequence[config][column.metric + ":" + column.column] = entry;
            }
        }
    }
    return curves;
}

std::vector<std::string> MeasuredMetrics(const TablePlan& plan)
{
    // Keeps the order of first appearance: columns psnr:y, psnr:u and ssim:y give psnr, ssim.
    std::vector<std::string> metrics;
    for (const TableColumn& column : plan.columns)
        if (std::find(metrics.begin(), metrics.end(), column.metric) == metrics.end())
            metrics.push_back(column.metric);
    return metrics;
}

// Every encode's per-frame series, read on the CPUs at once.
Json SequencesJson(const OutLayout& layout, const Manifest& manifest, const std::vector<FrameColumn>& columns)
{
    std::vector<std::pair<const CampaignSequence*, const CampaignEncode*>> encodes;
    for (const CampaignSequence& sequence : manifest.sequences)
        for (const CampaignEncode& encode : sequence.encodes)
            encodes.emplace_back(&sequence, &encode);
    // Both vectors have their full size before the pool starts, so each task writes only its own
    // elements and needs no lock. read holds char because vector<bool> packs its flags into shared
    // bytes, which threads could not write independently.
    std::vector<FrameSeries> series(encodes.size());
    std::vector<char> read(encodes.size(), 0);
    WorkerPool pool(std::max(0, AvailableCpuCount() - 1));
    pool.Run(static_cast<int64_t>(encodes.size()), [&](int64_t index, int) {
        const auto& [sequence, encode] = encodes[static_cast<size_t>(index)];
        read[static_cast<size_t>(index)] =
            ReadFrameSeries(layout.Report(*sequence, *encode), columns, series[static_cast<size_t>(index)]) ? 1 : 0;
    });
    Json sequences = Json::array();
    // Counts encodes across all sequences. The loops below must visit them in the order that
    // filled encodes above, or series would land on the wrong encode.
    size_t at = 0;
    for (const CampaignSequence& sequence : manifest.sequences) {
        Json entry;
        entry["name"] = sequence.name;
        entry["category"] = sequence.category;
        entry["encodes"] = Json::array();
        for (const CampaignEncode& encode : sequence.encodes) {
            Json item;
            item["config"] = encode.config;
            item["encode"] = encode.path;
            item["point"] = encode.point.has_value() ? Json(*encode.point) : Json();
            if (encode.rung.has_value())
                item["rung"] = encode.rung->name;
            // An encode whose report could not be read stays in the list with null frames and
            // data, so the indexes that CurvesJson gives remain right.
            item["frames"] = read[at] ? Json(series[at].frames) : Json();
            item["data"] = read[at] ? Json(series[at].data) : Json();
            ++at;
            entry["encodes"].push_back(item);
        }
        sequences.push_back(entry);
    }
    return sequences;
}

Json FactsJson(const OutLayout& layout, const std::vector<std::string>& metrics)
{
    Json facts;
    facts["manifest"] = FileText(layout.ManifestCopy());
    facts["metrics"] = metrics;
    // With exceptions off, text that is not JSON, an empty one included, parses to a discarded
    // value. That is not an object, so failed becomes an empty list here, and campaign becomes
    // null below.
    const Json failed = Json::parse(FileText(layout.Failures()), nullptr, false);
    facts["failed"] = failed.is_object() && failed.contains("failed") ? failed["failed"] : Json::array();
    const Json campaign = Json::parse(FileText(layout.CampaignRecord()), nullptr, false);
    facts["campaign"] = campaign.is_discarded() ? Json() : campaign;
    facts["made"] = Now();
    return facts;
}

// The names of the rows of means the table shows, as its cells name them.
Json MeanRowsJson(const TablePlan& plan)
{
    Json rows;
    rows["mean"] = PoolRowName(Pool::Mean);
    rows["common"] = CommonMeanRowName();
    // Set explicitly so that a plan without categories gives {} and not null.
    rows["categories"] = Json::object();
    for (const std::string& category : plan.categories)
        rows["categories"][category] = PoolRowName(Pool::Mean, category);
    return rows;
}

// The data as a script element's text: no text in it ("</script", "<!--",
// U+2028) can end it early or change how it is read, since every <, >, &
// and line or paragraph separator is JSON's escape of it.
std::string ScriptSafe(const std::string& json)
{
    std::string safe;
    safe.reserve(json.size());
    for (size_t i = 0; i < json.size(); ++i) {
        const char c = json[i];
        if (c == '<' || c == '>' || c == '&') {
            safe += c == '<' ? "\\u003c" : c == '>' ? "\\u003e" : "\\u0026";
        } else if (c == '\xe2' && i + 2 < json.size() && json[i + 1] == '\x80' &&
                   (json[i + 2] == '\xa8' || json[i + 2] == '\xa9')) {
            safe += json[i + 2] == '\xa8' ? "\\u2028" : "\\u2029";
            // U+2028 and U+2029 are three bytes in UTF-8 (E2 80 A8 and E2 80 A9). This skips the
            // last two, and the loop's own step the first.
            i += 2;
        } else {
            safe += c;
        }
    }
    return safe;
}

}  // namespace

void RunCampaignPage(const PageSettings& settings)
{
    const OutLayout layout(settings.out);
    TableSettings table;
    table.out = settings.out;
    table.anchor = settings.anchor;
    table.methods = settings.methods;
    CampaignReports reports(layout);
    const CampaignCells campaign = GatherCampaignCells(table, reports);
    const std::vector<std::string> metrics = MeasuredMetrics(campaign.plan);
    // The same list is written out as frameColumns and used to read the series. It has to be,
    // because a series is one run of values, column after column, that can be split only by
    // knowing the columns and their order.
    const std::vector<FrameColumn> frameColumns = HeadlineFrameColumns(metrics);
    Json data;
    data["anchor"] = campaign.plan.anchor;
    data["configs"] = campaign.manifest->configs;
    data["tested"] = campaign.plan.tested;
    data["methods"] = Json::array();
    for (const BdMethod method : campaign.plan.methods)
        data["methods"].push_back({{"key", MethodKey(method)}, {"name", MethodName(method)}});
    data["columns"] = Json::array();
    for (const TableColumn& column : campaign.plan.columns)
        data["columns"].push_back(column.metric + ":" + column.column);
    data["frameColumns"] = Json::array();
    for (const FrameColumn& column : frameColumns)
        data["frameColumns"].push_back({{"metric", column.metric}, {"column", column.column}, {"scale", column.scale}});
    data["cells"] = CellsJson(campaign.cells);
    data["meanRows"] = MeanRowsJson(campaign.plan);
    data["curves"] = CurvesJson(campaign, reports);
    data["sequences"] = SequencesJson(layout, *campaign.manifest, frameColumns);
    data["facts"] = FactsJson(layout, metrics);
    std::string page = kPageTemplate;
    const std::string marker = "<!--SEQMETER-DATA-->";
    // The position goes straight into replace, so the template has to contain the marker exactly
    // as spelled here.
    const size_t at = page.find(marker);
    page.replace(at, marker.size(),
                 "<script type=\"application/json\" id=\"campaign-data\">" + ScriptSafe(data.dump()) + "</script>");
    if (!WriteDocumentFile(layout.Page(), page))
        ErrorExit("Can't write file " + layout.Page());
}
