#include "campaign/table/table_plan.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "bd/bd_report.h"
#include "campaign/files/campaign_locks.h"
#include "campaign/files/out_layout.h"
#include "cli/quality_words.h"
#include "common/file_path.h"
#include "common/settings.h"

namespace {

// CAMBI, which falls as quality rises, has no BD-rate.
const char* const kMetricOrder[] = {"psnr", "ssim", "msssim", "vmaf", "vmaf_neg", "psnr_hvs", "ciede2000"};
const char* const kColumnOrder[] = {"y", "u", "v", "all"};
// The features of libvmaf's ctc set BD-rate is taken on, as the test
// conditions take them (CAMBI, which falls as quality rises, is not one).
const char* const kCtcTableFeatures[] = {"psnr_y", "psnr_cb",  "psnr_cr",   "float_ssim", "float_ms_ssim",
                                         "vmaf",   "vmaf_neg", "psnr_hvs", "ciede2000"};

nlohmann::json ReadJson(const std::string& path)
{
    std::ifstream stream(path, std::ios::binary);
    if (!stream)
        return nlohmann::json();
    return nlohmann::json::parse(stream, nullptr, false);
}

// The folders the campaign's manifest named its files from, as its run
// recorded them: relative to OUT where the manifest is there (a campaign
// moved or copied with its set), and where it was (a campaign moved
// without it); none for a campaign whose run did not record them.
struct ManifestFolders {
    std::optional<std::string> first;
    std::optional<std::string> then;
};

ManifestFolders FoldersOf(const OutLayout& layout)
{
    const nlohmann::json record = ReadJson(layout.CampaignRecord());
    if (!record.is_object() || !record.contains("manifest") || !record["manifest"].is_string())
        return {};
    const std::string was = FolderPrefix(record["manifest"].get<std::string>());
    if (record.contains("manifest_within_out") && record["manifest_within_out"].is_string()) {
        const std::string within = layout.Out() + "/" + record["manifest_within_out"].get<std::string>();
        if (IsRegularFile(within))
            return {FolderPrefix(within), was};
    }
    return {was, std::nullopt};
}

// A file the manifest names relative to its folder that is not where OUT
// now puts it is taken where it was.
void FindLeftFiles(const ManifestFolders& folders, Manifest& manifest)
{
    if (!folders.then.has_value())
        return;
    // Lexically: the folder it was in may be gone with OUT.
    const auto find = [&](const std::string& written, std::string& file) {
        const std::string was = std::filesystem::path(*folders.then + written).lexically_normal().string();
        if (!written.empty() && written[0] != '/' && !IsRegularFile(file) && IsRegularFile(was))
            file = was;
    };
    for (CampaignSequence& sequence : manifest.sequences) {
        find(sequence.original, sequence.originalFile);
        for (CampaignEncode& encode : sequence.encodes)
            find(encode.path, encode.file);
    }
}

// OUT/failed.json's entries, where it has them.
std::vector<nlohmann::json> FailureEntries(const nlohmann::json& failed)
{
    std::vector<nlohmann::json> entries;
    if (failed.is_object() && failed.contains("failed") && failed["failed"].is_array())
        for (const nlohmann::json& failure : failed["failed"])
            if (failure.is_object())
                entries.push_back(failure);
    return entries;
}

std::map<std::string, std::string> RecordedFailures(const std::vector<nlohmann::json>& failed)
{
    std::map<std::string, std::string> failures;
    for (const nlohmann::json& failure : failed)
        failures[failure.value("sequence", "") + "/" + failure.value("config", "") + "/" +
                 failure.value("encode", "")] = failure.value("message", "");
    return failures;
}

// The encodes whose encoder failed are in no manifest the run measured:
// failures of encodes the manifest lacks. The table names them all the
// same, each config and sequence it planned with its rows, so that a cell
// that lacks a point says why.
void AddUnmadeEncodes(const std::vector<nlohmann::json>& failed, Manifest& manifest)
{
    for (const nlohmann::json& failure : failed) {
        if (!failure.contains("encode"))
            continue;
        const std::string name = failure.value("sequence", "");
        CampaignEncode encode;
        encode.config = failure.value("config", "");
        encode.path = failure.value("encode", "");
        auto sequence = std::find_if(manifest.sequences.begin(), manifest.sequences.end(),
                                     [&](const CampaignSequence& known) { return known.name == name; });
        if (sequence == manifest.sequences.end()) {
            manifest.sequences.push_back(CampaignSequence{name, failure.value("category", ""), "", "", {}, {}, {}});
            sequence = manifest.sequences.end() - 1;
        }
        if (std::none_of(sequence->encodes.begin(), sequence->encodes.end(),
                         [&](const CampaignEncode& known) { return known.path == encode.path; }))
            sequence->encodes.push_back(encode);
        if (std::find(manifest.configs.begin(), manifest.configs.end(), encode.config) == manifest.configs.end())
            manifest.configs.push_back(encode.config);
    }
}

// The configs in the order their campaign planned them, where it recorded
// one (encode's): a config whose encodes all failed keeps its place.
void PlannedOrder(const nlohmann::json& record, Manifest& manifest)
{
    if (!record.is_object() || !record.contains("configs") || !record["configs"].is_array())
        return;
    std::vector<std::string> planned;
    for (const nlohmann::json& config : record["configs"])
        if (config.is_string())
            planned.push_back(config.get<std::string>());
    const auto place = [&planned](const std::string& config) {
        return std::find(planned.begin(), planned.end(), config) - planned.begin();
    };
    std::stable_sort(manifest.configs.begin(), manifest.configs.end(),
                     [&place](const std::string& a, const std::string& b) { return place(a) < place(b); });
}

// Every metric's columns any report holds, in the order of the metrics and
// then of their columns.
std::vector<TableColumn> MeasuredColumns(const Manifest& manifest, CampaignReports& reports)
{
    std::vector<TableColumn> found;
    for (const CampaignSequence& sequence : manifest.sequences) {
        for (const CampaignEncode& encode : sequence.encodes) {
            const CampaignReport* read = reports.Of(sequence, encode);
            if (read == nullptr)
                continue;
            const nlohmann::json* report = &read->document;
            for (const nlohmann::json& metric : (*report)["metrics"]) {
                const nlohmann::json& figures = (*report)["summary"].value(metric.get<std::string>(), nlohmann::json());
                const nlohmann::json mean = figures.is_object() ? figures.value("mean", nlohmann::json()) : nlohmann::json();
                for (const char* column : kColumnOrder)
                    if (mean.is_object() && mean.contains(column))
                        found.push_back({metric.get<std::string>(), column});
                // libvmaf's metrics of one value are the whole frame's.
                if (mean.is_number())
                    found.push_back({metric.get<std::string>(), "all"});
                // The test conditions' set: its features that rise with quality.
                if (metric == "ctc" && mean.is_object())
                    for (const char* feature : kCtcTableFeatures)
                        if (mean.contains(feature))
                            found.push_back({"ctc", feature});
            }
        }
    }
    std::vector<TableColumn> ordered;
    for (const char* metric : kMetricOrder)
        for (const char* column : kColumnOrder)
            if (std::find(found.begin(), found.end(), TableColumn{metric, column}) != found.end())
                ordered.push_back({metric, column});
    for (const char* feature : kCtcTableFeatures)
        if (std::find(found.begin(), found.end(), TableColumn{"ctc", feature}) != found.end())
            ordered.push_back({"ctc", feature});
    return ordered;
}

std::string Listed(const std::vector<std::string>& words)
{
    std::string list;
    for (const std::string& word : words)
        list += (list.empty() ? "" : ", ") + word;
    return list;
}

bool AsksFor(const TableSettings& settings, const std::string& column)
{
    return std::find(settings.columns.begin(), settings.columns.end(), column) != settings.columns.end();
}

// The metrics printed: -m's, which must have been measured, or every one.
std::vector<std::string> PrintedMetrics(const TableSettings& settings, const std::vector<TableColumn>& measured)
{
    std::vector<std::string> metrics;
    for (const TableColumn& column : measured)
        if (std::find(metrics.begin(), metrics.end(), column.metric) == metrics.end())
            metrics.push_back(column.metric);
    if (!settings.metric.has_value())
        return metrics;
    if (std::find(metrics.begin(), metrics.end(), *settings.metric) == metrics.end())
        ErrorExit("Campaign " + settings.out + " measured no " + *settings.metric + " (its reports hold " +
                  Listed(metrics) + ")");
    return {*settings.metric};
}

// What a statistic or unit cannot do to the printed metrics.
void CheckValueOptions(const TableSettings& settings, const std::vector<std::string>& metrics)
{
    const bool allPsnr = std::all_of(metrics.begin(), metrics.end(), [](const std::string& m) { return m == "psnr"; });
    if (settings.statistic == "global" && !allPsnr)
        ErrorExit(kGlobalIsPsnrs);
    if (settings.decibels && allPsnr)
        ErrorExit(kPsnrIsInDecibels);
    const std::string yuv = YuvColumnName(settings.weights.yuv);
    if (AsksFor(settings, yuv) && std::find(metrics.begin(), metrics.end(), "psnr") == metrics.end())
        ErrorExit(YuvColumnIsPsnrs(yuv));
}

// The table's columns, which its files hold: every one measured that the
// statistic is kept for, and the PSNR YUV column where asked. Of them,
// those printed.
void ChooseColumns(const TableSettings& settings, const std::vector<TableColumn>& measured, TablePlan& plan,
                   std::vector<TableColumn>& printed)
{
    const std::vector<std::string> metrics = PrintedMetrics(settings, measured);
    CheckValueOptions(settings, metrics);
    for (const TableColumn& column : measured)
        if (settings.statistic != "global" || column.metric == "psnr")
            plan.columns.push_back(column);
    if (AsksFor(settings, YuvColumnName(plan.weights.yuv)) && HasPsnrPlanes(measured))
        plan.columns.push_back({"psnr", YuvColumnName(plan.weights.yuv)});
    for (const std::string& asked : settings.columns) {
        bool held = false;
        std::vector<std::string> heldColumns;
        for (const TableColumn& column : plan.columns) {
            if (std::find(metrics.begin(), metrics.end(), column.metric) == metrics.end())
                continue;
            held = held || column.column == asked;
            if (std::find(heldColumns.begin(), heldColumns.end(), column.column) == heldColumns.end())
                heldColumns.push_back(column.column);
        }
        if (!held)
            ErrorExit("Campaign " + settings.out + " measured no column " + asked + " (its reports hold " +
                      Listed(heldColumns) + ")");
    }
    for (const TableColumn& column : plan.columns)
        if (std::find(metrics.begin(), metrics.end(), column.metric) != metrics.end() &&
            (settings.columns.empty() ||
             AsksFor(settings, column.column)))
            printed.push_back(column);
}

TablePlan PlanOf(const TableSettings& settings, const Manifest& manifest, const std::vector<nlohmann::json>& failed)
{
    TablePlan plan;
    plan.out = settings.out;
    plan.manifest = &manifest;
    plan.anchor = settings.anchor.value_or(manifest.configs.front());
    plan.mainRange = MainRangeOf(manifest);
    if (std::find(manifest.configs.begin(), manifest.configs.end(), plan.anchor) == manifest.configs.end())
        ErrorExit("Campaign " + settings.out + " has no config " + plan.anchor);
    for (const std::string& config : manifest.configs)
        if (config != plan.anchor)
            plan.tested.push_back(config);
    if (plan.tested.empty())
        ErrorExit("Campaign " + settings.out + " has no config to compare with its anchor " + plan.anchor);
    plan.methods = MethodsOf(settings.methods);
    plan.statistic = settings.statistic;
    plan.decibels = settings.decibels;
    plan.weights = settings.weights;
    plan.failures = RecordedFailures(failed);
    // In the manifest's order, as the summary's classes are.
    for (const CampaignSequence& sequence : manifest.sequences)
        if (!sequence.category.empty() &&
            std::find(plan.categories.begin(), plan.categories.end(), sequence.category) == plan.categories.end())
            plan.categories.push_back(sequence.category);
    return plan;
}

}  // namespace

PlannedTable PlanTable(const TableSettings& settings, CampaignReports& reports, const std::string& madeOf)
{
    const OutLayout layout(settings.out);
    HoldTableLock(layout);
    PlannedTable planned;
    const ManifestFolders folders = FoldersOf(layout);
    planned.manifest = std::make_unique<Manifest>(ReadManifest(layout.ManifestCopy(), false, folders.first));
    FindLeftFiles(folders, *planned.manifest);
    const std::vector<nlohmann::json> failed = FailureEntries(ReadJson(layout.Failures()));
    AddUnmadeEncodes(failed, *planned.manifest);
    PlannedOrder(ReadJson(layout.CampaignRecord()), *planned.manifest);
    planned.plan = PlanOf(settings, *planned.manifest, failed);
    planned.measured = MeasuredColumns(*planned.manifest, reports);
    if (planned.measured.empty())
        ErrorExit("Campaign " + settings.out + " has no report to make a " + madeOf + " of");
    ChooseColumns(settings, planned.measured, planned.plan, planned.printed);
    return planned;
}

CampaignCells GatherCampaignCells(const TableSettings& settings, CampaignReports& reports)
{
    PlannedTable planned = PlanTable(settings, reports, "page");
    CampaignCells gathered;
    gathered.manifest = std::move(planned.manifest);
    gathered.plan = std::move(planned.plan);
    const std::string yuv = YuvColumnName(gathered.plan.weights.yuv);
    if (HasPsnrPlanes(planned.measured) && !HasColumn(gathered.plan.columns, "psnr", yuv))
        gathered.plan.columns.push_back({"psnr", yuv});
    gathered.cells = SequenceCells(gathered.plan, reports);
    const std::vector<TableCell> means = MeanCells(gathered.plan, gathered.cells);
    gathered.cells.insert(gathered.cells.end(), means.begin(), means.end());
    return gathered;
}
