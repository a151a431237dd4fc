#include "campaign/campaign_table.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "bd/bd_report.h"
#include "campaign/manifest.h"
#include "campaign/table_cells.h"
#include "campaign/table_files.h"
#include "campaign/class_summary.h"
#include "campaign/ctc_rows.h"
#include "campaign/summary_markdown.h"
#include "campaign/table_text.h"
#include "campaign/table_workbook.h"
#include "campaign/table_times.h"
#include "cli/quality_words.h"
#include "common/file_path.h"
#include "common/settings.h"
#include "output/document_file.h"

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

// A run holds OUT's lock while its reports change: a table then would show
// a part as if it were the whole. The shared lock is held to the end.
void HoldTableLock(const std::string& out)
{
    const int lock = open((out + "/.lock").c_str(), O_RDONLY | O_CLOEXEC);
    if (lock < 0) {
        if (errno != ENOENT)
            ErrorExit("Can't read file " + out + "/.lock");
        return;
    }
    if (flock(lock, LOCK_SH | LOCK_NB) != 0)
        ErrorExit("Campaign " + out + " is being run already");
}

// The folder the campaign's manifest named its files from, as its run
// recorded it; none for a campaign whose run did not.
std::optional<std::string> ManifestFolder(const std::string& out)
{
    const nlohmann::json record = ReadJson(out + "/campaign.json");
    if (!record.is_object() || !record.contains("manifest") || !record["manifest"].is_string())
        return std::nullopt;
    return FolderPrefix(record["manifest"].get<std::string>());
}

std::map<std::string, std::string> RecordedFailures(const std::string& out)
{
    std::map<std::string, std::string> failures;
    const nlohmann::json failed = ReadJson(out + "/failed.json");
    if (failed.is_object() && failed.contains("failed") && failed["failed"].is_array())
        for (const nlohmann::json& failure : failed["failed"])
            if (failure.is_object())
                failures[failure.value("sequence", "") + "/" + failure.value("config", "") + "/" +
                         failure.value("encode", "")] = failure.value("message", "");
    return failures;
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

bool Has(const std::vector<TableColumn>& columns, const std::string& metric, const std::string& column)
{
    return std::find(columns.begin(), columns.end(), TableColumn{metric, column}) != columns.end();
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
    if (AsksFor(settings, "yuv611") && std::find(metrics.begin(), metrics.end(), "psnr") == metrics.end())
        ErrorExit(kYuv611IsPsnrs);
}

// The table's columns, which its files hold: every one measured that the
// statistic is kept for, and yuv611 where asked. Of them, those printed.
void ChooseColumns(const TableSettings& settings, const std::vector<TableColumn>& measured, TablePlan& plan,
                   std::vector<TableColumn>& printed)
{
    const std::vector<std::string> metrics = PrintedMetrics(settings, measured);
    CheckValueOptions(settings, metrics);
    for (const TableColumn& column : measured)
        if (settings.statistic != "global" || column.metric == "psnr")
            plan.columns.push_back(column);
    if (AsksFor(settings, "yuv611") && Has(measured, "psnr", "y") && Has(measured, "psnr", "u") && Has(measured, "psnr", "v"))
        plan.columns.push_back({"psnr", "yuv611"});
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

TablePlan PlanOf(const TableSettings& settings, const Manifest& manifest)
{
    TablePlan plan;
    plan.out = settings.out;
    plan.manifest = &manifest;
    plan.anchor = settings.anchor.value_or(manifest.configs.front());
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
    plan.failures = RecordedFailures(settings.out);
    for (const CampaignSequence& sequence : manifest.sequences)
        if (!sequence.category.empty() &&
            std::find(plan.categories.begin(), plan.categories.end(), sequence.category) == plan.categories.end())
            plan.categories.push_back(sequence.category);
    std::sort(plan.categories.begin(), plan.categories.end());
    return plan;
}

bool IsLeastOrGreatest(const TableCell& cell)
{
    const std::string& name = cell.sequence;
    return cell.IsMean() && (name == "min" || name == "max" || name.rfind("min:", 0) == 0 || name.rfind("max:", 0) == 0);
}

// The cells the aligned table shows: the whole range's, and no least or
// greatest.
std::vector<TableCell> WholeRangeCells(const std::vector<TableCell>& cells)
{
    std::vector<TableCell> whole;
    for (const TableCell& cell : cells)
        if (cell.range == "all" && !IsLeastOrGreatest(cell))
            whole.push_back(cell);
    return whole;
}

// The cells the summary takes: the table's, and PSNR's 6:1:1 column where
// the table has none of its own.
std::vector<TableCell> WithSixOneOne(const TablePlan& plan, CampaignReports& reports,
                                     const std::vector<TableCell>& cells)
{
    std::vector<TableCell> all = cells;
    if (plan.statistic != "mean")
        return all;
    TablePlan only = plan;
    only.columns.clear();
    if (Has(plan.columns, "psnr", "y") && Has(plan.columns, "psnr", "u") && Has(plan.columns, "psnr", "v") &&
        !Has(plan.columns, "psnr", "yuv611"))
        only.columns.push_back({"psnr", "yuv611"});
    if (Has(plan.columns, "ctc", "psnr_y") && Has(plan.columns, "ctc", "psnr_cb") && Has(plan.columns, "ctc", "psnr_cr"))
        only.columns.push_back({"ctc", "psnr_yuv611"});
    if (only.columns.empty())
        return all;
    const std::vector<TableCell> more = SequenceCells(only, reports);
    all.insert(all.end(), more.begin(), more.end());
    return all;
}

// When the campaign was measured: its manifest copy's time.
std::time_t CampaignTime(const std::string& out)
{
    struct stat status;
    return stat((out + "/manifest.csv").c_str(), &status) == 0 ? status.st_mtime : 0;
}

void WriteTableFile(const std::string& path, const std::string& bytes)
{
    if (!WriteDocumentFile(path, bytes))
        ErrorExit("Can't write file " + path);
}

}  // namespace

CampaignCells GatherCampaignCells(const TableSettings& settings, CampaignReports& reports)
{
    const std::string& out = settings.out;
    HoldTableLock(out);
    CampaignCells gathered;
    gathered.manifest = std::make_unique<Manifest>(ReadManifest(out + "/manifest.csv", false, ManifestFolder(out)));
    gathered.plan = PlanOf(settings, *gathered.manifest);
    const std::vector<TableColumn> measured = MeasuredColumns(*gathered.manifest, reports);
    if (measured.empty())
        ErrorExit("Campaign " + out + " has no report to make a page of");
    std::vector<TableColumn> printed;
    ChooseColumns(settings, measured, gathered.plan, printed);
    if (Has(measured, "psnr", "y") && Has(measured, "psnr", "u") && Has(measured, "psnr", "v") &&
        !Has(gathered.plan.columns, "psnr", "yuv611"))
        gathered.plan.columns.push_back({"psnr", "yuv611"});
    gathered.cells = SequenceCells(gathered.plan, reports);
    const std::vector<TableCell> means = MeanCells(gathered.plan, gathered.cells);
    gathered.cells.insert(gathered.cells.end(), means.begin(), means.end());
    return gathered;
}

void RunCampaignTable(const TableSettings& settings)
{
    const std::string& out = settings.out;
    HoldTableLock(out);
    const Manifest manifest = ReadManifest(out + "/manifest.csv", false, ManifestFolder(out));
    TablePlan plan = PlanOf(settings, manifest);
    CampaignReports reports(out);
    const std::vector<TableColumn> measured = MeasuredColumns(manifest, reports);
    if (measured.empty())
        ErrorExit("Campaign " + out + " has no report to make a table of");
    std::vector<TableColumn> printed;
    ChooseColumns(settings, measured, plan, printed);

    std::vector<TableCell> cells = SequenceCells(plan, reports);
    const std::vector<TableCell> means = MeanCells(plan, cells);
    const std::string notes = GapNotes(plan, printed, WholeRangeCells(cells));
    cells.insert(cells.end(), means.begin(), means.end());
    WriteTableFile(out + "/table.csv", TableCsv(plan, cells));
    WriteTableFile(out + "/table.json", TableJson(plan, cells));
    EncodeTimes seconds(out);
    const CampaignTimes times = GatherTimes(plan, seconds);
    if (times.known)
        WriteTableFile(out + "/times.csv", times.csv);
    const std::vector<SummaryBlock> summary = SummaryBlocks(plan, WithSixOneOne(plan, reports, cells), times);
    const CtcRows rows = GatherCtcRows(manifest, plan.anchor, reports, seconds);
    WriteTableFile(out + "/ctc.csv", CtcCsv(rows));
    if (!WriteTableWorkbook(out + "/table.xlsx", rows, summary, plan.anchor, CampaignTime(out)))
        ErrorExit("Can't write file " + out + "/table.xlsx");
    WriteTableFile(out + "/summary.md",
                   SummaryMarkdown(summary, plan.anchor, manifest.sequences.size(), rows.source));
    std::fputs(notes.c_str(), stderr);
    std::fputs(TableText(plan, printed, WholeRangeCells(cells)).c_str(), stdout);
    std::fputs(times.text.c_str(), stdout);
    std::fputs(SummaryText(summary, plan.anchor).c_str(), stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        ErrorExit("Can't write standard output");
}
