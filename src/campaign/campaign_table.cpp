/*
 * Makes the tables of a measured campaign from its reports. PlanTable settles what is to be shown,
 * SequenceCells and MeanCells compute the cells, and these go out as CSV, JSON and printed text. A
 * second set of cells, made by the test conditions' conventions, feeds the summary in the
 * workbook, the Markdown file and the text. The same CampaignReports and EncodeTimes objects are
 * handed from step to step, and standard output is written only after every file.
 */
#include "campaign/campaign_table.h"

#include <cstdio>
#include <ctime>
#include <sys/stat.h>

#include "campaign/files/manifest.h"
#include "campaign/files/out_layout.h"
#include "campaign/measure/campaign_reports.h"
#include "campaign/sheets/class_summary.h"
#include "campaign/sheets/ctc_rows.h"
#include "campaign/sheets/summary_markdown.h"
#include "campaign/sheets/table_workbook.h"
#include "campaign/table/mean_rows.h"
#include "campaign/table/table_cells.h"
#include "campaign/table/table_files.h"
#include "campaign/table/table_text.h"
#include "campaign/table/table_times.h"
#include "common/settings.h"
#include "output/document_file.h"

namespace {

// Such rows are mean cells whose sequence field holds the row's name. IsMean is asked first, so a
// real sequence that happens to bear that name is not dropped.
bool IsLeastOrGreatest(const TableCell& cell)
{
    return cell.IsMean() && IsLeastOrGreatestRow(cell.sequence);
}

// The cells the aligned table shows: the main range's (the whole one, or
// a ladder's hulls), and no least or greatest.
std::vector<TableCell> WholeRangeCells(const TablePlan& plan, const std::vector<TableCell>& cells)
{
    std::vector<TableCell> whole;
    for (const TableCell& cell : cells)
        if (cell.range == plan.mainRange && !IsLeastOrGreatest(cell))
            whole.push_back(cell);
    return whole;
}

// The cells the summary takes, made as the test conditions' sheets make
// them (SSIM and MS-SSIM in dB, rates from the files' sizes) whatever the
// table's own options, with PSNR's 6:1:1 column.
std::vector<TableCell> SummaryCells(const TablePlan& plan, CampaignReports& reports)
{
    // A copy, so that the added columns and the sheets' conventions do not reach the table's own
    // plan.
    TablePlan sheets = plan;
    sheets.sheetConventions = true;
    if (plan.statistic == "mean") {
        const std::string yuv = YuvColumnName(plan.weights.yuv);
        // The column is added only where PSNR's planes are there to make it from, and not a second
        // time if the plan already has it.
        if (HasPsnrPlanes(plan.columns) && !HasColumn(plan.columns, "psnr", yuv))
            sheets.columns.push_back({"psnr", yuv});
        // All three planes are needed. With weights 6:1:1 the added column is psnr_yuv611.
        if (HasColumn(plan.columns, "ctc", "psnr_y") && HasColumn(plan.columns, "ctc", "psnr_cb") &&
            HasColumn(plan.columns, "ctc", "psnr_cr"))
            sheets.columns.push_back({"ctc", "psnr_" + yuv});
    }
    return SequenceCells(sheets, reports);
}

// When the campaign was measured: its manifest copy's time.
std::time_t CampaignTime(const OutLayout& layout)
{
    struct stat status;
    // If the copy cannot be found the time is 0, the start of 1970, and the workbook is still
    // written.
    return stat(layout.ManifestCopy().c_str(), &status) == 0 ? status.st_mtime : 0;
}

void WriteTableFile(const std::string& path, const std::string& bytes)
{
    // A failed write ends the run at once, so the files after it are not written; those before it
    // stay.
    if (!WriteDocumentFile(path, bytes))
        ErrorExit("Can't write file " + path);
}

}  // namespace

void RunCampaignTable(const TableSettings& settings)
{
    const OutLayout layout(settings.out);
    CampaignReports reports(layout);
    const PlannedTable planned = PlanTable(settings, reports, "table");
    const Manifest& manifest = *planned.manifest;
    const TablePlan& plan = planned.plan;
    const std::vector<TableColumn>& printed = planned.printed;

    std::vector<TableCell> cells = SequenceCells(plan, reports);
    const std::vector<TableCell> means = MeanCells(plan, cells);
    // The notes are made before the means join the cells, so that they speak of sequences only.
    // MeanCells, too, has to see the sequences' cells alone.
    const std::string notes = GapNotes(plan, printed, WholeRangeCells(plan, cells));
    cells.insert(cells.end(), means.begin(), means.end());
    // From here on cells holds the sequences first and the means after them, which is the order
    // both files are given.
    WriteTableFile(layout.TableCsv(), TableCsv(plan, cells));
    WriteTableFile(layout.TableJson(), TableJson(plan, cells));
    EncodeTimes seconds(layout);
    const CampaignTimes times = GatherTimes(plan, seconds);
    // times.csv is written only where times are known, whereas times.text is printed either way.
    if (times.known)
        WriteTableFile(layout.TimesCsv(), times.csv);
    const std::vector<SummaryBlock> summary = SummaryBlocks(plan, SummaryCells(plan, reports), times);
    const CtcRows rows = GatherCtcRows(manifest, plan.anchor, plan.weights, reports, seconds);
    WriteTableFile(layout.CtcCsv(), CtcCsv(rows));
    // The workbook is given the campaign's time, not the present one, so making the table again
    // does not bring in a new date.
    if (!WriteTableWorkbook(layout.Workbook(), rows, summary, plan.anchor, CampaignTime(layout)))
        ErrorExit("Can't write file " + layout.Workbook());
    WriteTableFile(layout.SummaryMarkdown(),
                   SummaryMarkdown(summary, plan.anchor, manifest.sequences.size(), CtcSourceNote(rows)));
    // Notes go to standard error, so that standard output can be redirected and hold the tables
    // alone.
    std::fputs(notes.c_str(), stderr);
    std::fputs(TableText(plan, printed, WholeRangeCells(plan, cells)).c_str(), stdout);
    std::fputs(times.text.c_str(), stdout);
    std::fputs(SummaryText(summary, plan.anchor).c_str(), stdout);
    // Output is buffered, so a full disk may show only at the flush; ferror catches a write that
    // failed earlier.
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        ErrorExit("Can't write standard output");
}
