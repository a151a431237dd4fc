#ifndef SEQMETER_CAMPAIGN_SHEETS_TABLE_WORKBOOK_H
#define SEQMETER_CAMPAIGN_SHEETS_TABLE_WORKBOOK_H

#include <ctime>
#include <string>
#include <vector>

#include "campaign/sheets/class_summary.h"
#include "campaign/sheets/ctc_rows.h"

// OUT/table.xlsx: a sheet per configuration (the anchor's first) of the
// per-encode rows, its header row frozen, its first cell's comment naming
// the metrics' source; a Summary sheet per method (Summary, or Summary
// METHOD where -M names several) of the blocks. Numbers are numbers, the
// columns as wide as their cells. False where it cannot be written; the
// file is put in place only whole.
bool WriteTableWorkbook(const std::string& path, const CtcRows& rows, const std::vector<SummaryBlock>& blocks,
                        const std::string& anchor, std::time_t created);

#endif
