#ifndef SEQMETER_CAMPAIGN_TABLE_TABLE_PLAN_H
#define SEQMETER_CAMPAIGN_TABLE_TABLE_PLAN_H

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "campaign/files/manifest.h"
#include "campaign/measure/campaign_reports.h"
#include "campaign/table/table_cells.h"

// What the table is asked for. The metric and columns choose what is
// printed; the files hold every one measured.
struct TableSettings {
    std::string out;
    std::optional<std::string> anchor;  // -a; the manifest's first config where not given
    std::optional<std::string> metric;  // -m: psnr, ssim or msssim; every one measured where not given
    std::vector<std::string> columns;   // -c: of y, u, v, all and the PSNR YUV column; every one measured where empty
    std::vector<std::string> methods = {"pchip"};  // -M, as seqmeter-bd's
    std::string statistic = "mean";     // -s
    bool decibels = false;              // -u db
    WeightSet weights;                  // -W; 6:1:1 where not given
};

// A campaign's table before its cells: its manifest copy read under the
// table's lock, which is held to the end; the plan, its columns every one
// measured that the statistic is kept for (and yuv611 where asked); of
// them, those printed. Refuses what the reports cannot show, before
// anything is written; madeOf names what a campaign without reports has no
// report to make ("table", "page").
struct PlannedTable {
    std::unique_ptr<Manifest> manifest;
    TablePlan plan;
    std::vector<TableColumn> measured;
    std::vector<TableColumn> printed;
};
PlannedTable PlanTable(const TableSettings& settings, CampaignReports& reports, const std::string& madeOf);

// A campaign's cells as its page shows them: every measured column,
// psnr:yuv611 among them, each of the settings' methods and every range;
// the sequences' cells, then the means.
struct CampaignCells {
    std::unique_ptr<Manifest> manifest;
    TablePlan plan;
    std::vector<TableCell> cells;
};
CampaignCells GatherCampaignCells(const TableSettings& settings, CampaignReports& reports);

#endif
