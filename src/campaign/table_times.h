#ifndef SEQMETER_CAMPAIGN_TABLE_TIMES_H
#define SEQMETER_CAMPAIGN_TABLE_TIMES_H

#include <string>

#include "campaign/table_cells.h"

// The encoding and decoding times of a campaign that made its encodes
// (seqmeter-campaign encode): per sequence and tested config, the ratio of
// the config's CPU seconds over the sequence's points to the anchor's
// (EncT, DecT), and over the set and each category the geometric mean of
// the sequences' ratios. Kept apart from table.csv and table.json, whose
// bytes do not depend on the machine.
struct CampaignTimes {
    bool known = false;  // some encode has a record
    std::string csv;     // OUT/times.csv
    std::string text;    // the aligned block printed after the table
};

CampaignTimes GatherTimes(const TablePlan& plan);

#endif
