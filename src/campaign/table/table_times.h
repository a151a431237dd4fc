#ifndef SEQMETER_CAMPAIGN_TABLE_TABLE_TIMES_H
#define SEQMETER_CAMPAIGN_TABLE_TABLE_TIMES_H

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "campaign/files/out_layout.h"
#include "campaign/table/table_cells.h"

// The encoding and decoding times of a campaign that made its encodes
// (seqmeter-campaign encode): per sequence and tested config, the ratio of
// the config's CPU seconds over the sequence's points to the anchor's
// (EncT, DecT), and over the set and each category the geometric mean of
// the sequences' ratios. Kept apart from table.csv and table.json, whose
// bytes do not depend on the machine.

// CPU seconds of encoding and decoding: none where they are not known.
struct EncodeSeconds {
    std::optional<double> encode;
    std::optional<double> decode;
};

// Each encode's seconds: its encoding record's, else the manifest's
// enc_time and dec_time; each record read once however many ask.
class EncodeTimes {
public:
    explicit EncodeTimes(OutLayout layout) : layout_(std::move(layout)) {}
    const EncodeSeconds& Of(const CampaignEncode& encode);

private:
    OutLayout layout_;
    std::map<std::string, EncodeSeconds> seconds_;
};

// A sequence's ratios for one tested config (or a mean's, named mean or
// mean:CATEGORY), and the config's seconds over the sequence's points.
struct TimeRatio {
    std::string sequence;
    std::string category;
    std::string config;
    std::optional<double> encode;
    std::optional<double> decode;
    EncodeSeconds seconds;
    // Each point's own ratio, the config's k-th encode of the sequence in
    // the manifest's order against the anchor's k-th, as the conditions'
    // workbook pairs its rows; none where their counts differ.
    std::vector<std::optional<double>> pointEncode;
    std::vector<std::optional<double>> pointDecode;
};

struct CampaignTimes {
    bool known = false;             // some encode has a time
    std::vector<TimeRatio> ratios;  // the sequences', not the means
    std::string csv;                // OUT/times.csv
    std::string text;               // the aligned block printed after the table
};

CampaignTimes GatherTimes(const TablePlan& plan, EncodeTimes& seconds);

// The geometric mean of the ratios there are.
std::optional<double> GeometricMean(const std::vector<std::optional<double>>& ratios);

#endif
