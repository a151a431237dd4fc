#ifndef SEQMETER_CAMPAIGN_CAMPAIGN_TABLE_H
#define SEQMETER_CAMPAIGN_CAMPAIGN_TABLE_H

#include <optional>
#include <string>
#include <vector>

// What the table is asked for.
struct TableSettings {
    std::string out;
    std::optional<std::string> anchor;  // -a; the manifest's first config where not given
    std::optional<std::string> metric;  // -m: psnr, ssim or msssim; every one measured where not given
    std::optional<std::string> columns;  // -c: a comma list of columns (y,all); every one where not given
    std::vector<std::string> methods = {"pchip"};  // -M, as seqmeter-bd's
    std::string statistic = "mean";     // -s
    bool decibels = false;              // -u db
};

// Gathers a campaign's reports into BD-rates against the anchor: per
// sequence, configuration, metric, column and method, and their means over
// the set and per category; prints the table on standard output and writes
// OUT/table.csv and OUT/table.json.
void RunCampaignTable(const TableSettings& settings);

#endif
