#ifndef SEQMETER_CAMPAIGN_CAMPAIGN_TABLE_H
#define SEQMETER_CAMPAIGN_CAMPAIGN_TABLE_H

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "campaign/campaign_reports.h"
#include "campaign/manifest.h"
#include "campaign/table_cells.h"

// What the table is asked for. The metric and columns choose what is
// printed; the files hold every one measured.
struct TableSettings {
    std::string out;
    std::optional<std::string> anchor;  // -a; the manifest's first config where not given
    std::optional<std::string> metric;  // -m: psnr, ssim or msssim; every one measured where not given
    std::vector<std::string> columns;   // -c: of y, u, v, all and yuv611; every one measured where empty
    std::vector<std::string> methods = {"pchip"};  // -M, as seqmeter-bd's
    std::string statistic = "mean";     // -s
    bool decibels = false;              // -u db
};

// Gathers a campaign's reports into BD-rates against the anchor: per
// sequence, configuration, metric, column and method, and their means over
// the set and per category; writes OUT/table.csv and OUT/table.json, prints
// the table on standard output and a line on standard error for each
// sequence with a cell left without a number. Refuses, before writing
// anything, what the reports cannot show, and a campaign being run.
void RunCampaignTable(const TableSettings& settings);

// A campaign's cells as its page shows them, read under the table's lock,
// which is held to the end: every measured column, psnr:yuv611 among them,
// each of the settings' methods and every range; the sequences' cells, then
// the means.
struct CampaignCells {
    std::unique_ptr<Manifest> manifest;
    TablePlan plan;
    std::vector<TableCell> cells;
};
CampaignCells GatherCampaignCells(const TableSettings& settings, CampaignReports& reports);

#endif
