#ifndef SEQMETER_CAMPAIGN_SHEETS_CLASS_SUMMARY_H
#define SEQMETER_CAMPAIGN_SHEETS_CLASS_SUMMARY_H

#include <optional>
#include <string>
#include <vector>

#include "campaign/table/table_cells.h"
#include "campaign/table/table_times.h"

// The summary the test conditions exchange: per tested config, range and
// method, each class's (and the whole set's) average, least and greatest
// BD-rate of each column, and how many of its sequences have one.

struct SummaryColumn {
    std::string name;    // PSNR_Y, ..., wAverage, SSIM, ..., EncT, DecT
    TableColumn column;  // the table's; none for wAverage and the times
};

struct SummaryStats {
    std::optional<double> average;  // the times': their geometric mean
    std::optional<double> minimum;
    std::optional<double> maximum;
    int success = 0;  // sequences with a figure
    int count = 0;    // sequences of the class with encodes of the config
};

struct SummaryGap {
    std::string sequence;
    std::string column;  // the summary column's name
    std::string reason;
};

struct SummaryBlock {
    std::string config;
    std::string range;   // all, high, med, low
    std::string method;  // seqmeter-bd's key
    std::vector<SummaryColumn> columns;
    std::vector<std::string> rows;               // the classes in the manifest's order, then Overall
    std::vector<std::vector<SummaryStats>> stats;  // [row][column]
    // Each sequence a BD-rate column's figures leave out, and why.
    std::vector<SummaryGap> gaps;
};

// From the sequences' cells of the table (and of psnr:yuv611 where the
// table has none) and their time ratios.
std::vector<SummaryBlock> SummaryBlocks(const TablePlan& plan, const std::vector<TableCell>& cells,
                                        const CampaignTimes& times);

// The blocks as aligned text, after the table: each cell "AVG [MIN, MAX] K/N".
std::string SummaryText(const std::vector<SummaryBlock>& blocks, const std::string& anchor);

#endif
