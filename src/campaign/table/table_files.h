#ifndef SEQMETER_CAMPAIGN_TABLE_TABLE_FILES_H
#define SEQMETER_CAMPAIGN_TABLE_TABLE_FILES_H

#include <string>
#include <vector>

#include "campaign/table/table_cells.h"

// table.csv: one line a cell, the means' set sizes in the last column.
std::string TableCsv(const TablePlan& plan, const std::vector<TableCell>& cells);

// table.json: what the values depend on (anchor, methods, statistic,
// decibels), then every cell with its overlap.
std::string TableJson(const TablePlan& plan, const std::vector<TableCell>& cells);

#endif
