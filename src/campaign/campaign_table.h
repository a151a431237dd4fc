#ifndef SEQMETER_CAMPAIGN_CAMPAIGN_TABLE_H
#define SEQMETER_CAMPAIGN_CAMPAIGN_TABLE_H

#include "campaign/table/table_plan.h"

// Gathers a campaign's reports into BD-rates against the anchor: per
// sequence, configuration, metric, column and method, and their means over
// the set and per category; writes OUT/table.csv and OUT/table.json, prints
// the table on standard output and a line on standard error for each
// sequence with a cell left without a number. Refuses, before writing
// anything, what the reports cannot show, and a campaign being run.
void RunCampaignTable(const TableSettings& settings);

#endif
