#ifndef SEQMETER_CAMPAIGN_TABLE_TABLE_CELLS_H
#define SEQMETER_CAMPAIGN_TABLE_TABLE_CELLS_H

#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "bd/bd_delta.h"
#include "campaign/measure/campaign_reports.h"
#include "campaign/files/manifest.h"
#include "common/plane_weights.h"

// One column of a metric: psnr:y, ssim:all, psnr:yuv611 (PSNR YUV weighed
// 6:1:1; psnr:yuv14_1_1 weighed 14:1:1).
struct TableColumn {
    std::string metric;
    std::string column;
    bool operator==(const TableColumn&) const = default;
};

bool HasColumn(const std::vector<TableColumn>& columns, const std::string& metric, const std::string& column);
// PSNR's Y, U and V, of which its 6:1:1 column is made.
bool HasPsnrPlanes(const std::vector<TableColumn>& columns);

// One cell: a BD-rate, or why there is none.
struct TableCell {
    std::string sequence;  // a sequence's name, or mean, mean:common or mean:CATEGORY
    std::string category;
    std::string config;
    TableColumn column;
    std::string method;
    std::optional<double> bdRate;
    int points = 0;                // a sequence's test points; a mean's sequences with a BD-rate
    std::optional<int> sequences;  // a mean's: the sequences of its set or category
    std::string reason;
    std::optional<BdDelta> delta;
    // The rate points it is of: all, or of six the high, med or low four;
    // in a ladder campaign, hull (the convex hulls of every rung's points),
    // a rung WxH, or of its six WxH:high, :med, :low.
    std::string range = "all";

    bool IsMean() const { return sequences.has_value(); }
};

// The ranges of a configuration with six points beside the whole one, as
// the test conditions take them: the four highest rates, the middle four,
// the four lowest.
constexpr size_t kRangedPoints = 6;
constexpr size_t kRangePoints = 4;
extern const char* const kRanges[3];

// What the cells are made of.
struct TablePlan {
    std::string out;
    const Manifest* manifest = nullptr;
    std::string anchor;
    std::vector<std::string> tested;  // every config but the anchor, in the manifest's order
    std::vector<TableColumn> columns;
    std::vector<BdMethod> methods;
    std::string statistic = "mean";
    bool decibels = false;
    WeightSet weights;  // of PSNR YUV, wAverage and APSNR YUV
    // As the test conditions' sheets take them: SSIM and MS-SSIM in dB, and
    // an encode's rate from its file's size, whatever decibels says.
    bool sheetConventions = false;
    std::map<std::string, std::string> failures;  // SEQUENCE/CONFIG/ENCODE: the run's message
    std::vector<std::string> categories;          // in the manifest's order
    // The range the printed table, the summaries and the sheets' means
    // take: all, or hull where the manifest's encodes have rungs.
    std::string mainRange = "all";
};

// The range a campaign's table shows first: hull where any encode of the
// manifest has a rung, else all.
std::string MainRangeOf(const Manifest& manifest);

// The upper convex hull of rate-quality points (rates in kbit/s and
// qualities as they are), by Andrew's monotone chain: from the lowest rate
// to the highest quality, each point higher in both than the one before;
// points on a line between two others are left out, and of points of one
// rate only the highest quality can stay.
std::vector<RdPoint> UpperHull(std::vector<RdPoint> points);

// The number at path in a JSON document ({"summary", "psnr", "mean", "y"});
// none where there is none.
std::optional<double> NumberAt(const nlohmann::json& document, std::initializer_list<const char*> path);

// An encoded file's rate as the test conditions' scripts take it: its size
// in bytes x 8 over its frames' seconds, in kbit/s; none where the report
// is of no decoded bitstream.
std::optional<double> FileSizeRateOf(const nlohmann::json& report);

// One config's points of a sequence for a column, by rate, each with its
// encode; none, and the reason, where its curve cannot be had.
struct CurvePoint {
    double rate = 0;
    double quality = 0;
    const CampaignEncode* encode = nullptr;
};
// Of one rung of a ladder where given.
std::vector<CurvePoint> CurvePoints(const TablePlan& plan, const CampaignSequence& sequence, const std::string& config,
                                    const TableColumn& column, CampaignReports& reports, std::string& reason,
                                    const std::string* rung = nullptr);
// The upper convex hull of a ladder config's points, every rung's, as the
// hull cells take it.
std::vector<CurvePoint> HullPoints(const TablePlan& plan, const CampaignSequence& sequence, const std::string& config,
                                   const TableColumn& column, CampaignReports& reports, std::string& reason);
// A ladder's rungs of the anchor's and a config's encodes, in the manifest's order.
std::vector<std::string> LadderRungs(const CampaignSequence& sequence, const std::string& anchor,
                                     const std::string& config);

// Every sequence's cells: per tested config that has encodes of it, column
// and method. A report whose record of its inputs no longer matches them
// gives no number: its cells say it is stale.
std::vector<TableCell> SequenceCells(const TablePlan& plan, CampaignReports& reports);

// The plain means of the sequences' BD-rates, each with how many sequences
// had one of how many in its set: over the set (mean), over the sequences
// every tested config has a BD-rate for (mean:common), and per category;
// then the least and the greatest over the set (min, max) and per category
// (min:CATEGORY, max:CATEGORY). For each range the cells have.
std::vector<TableCell> MeanCells(const TablePlan& plan, const std::vector<TableCell>& sequenceCells);

#endif
