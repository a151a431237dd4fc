#ifndef SEQMETER_CAMPAIGN_TABLE_TABLE_TEXT_H
#define SEQMETER_CAMPAIGN_TABLE_TABLE_TEXT_H

#include <string>
#include <vector>

#include "campaign/table/table_cells.h"

// The aligned table of the printed columns: sequences and means as rows,
// each tested config's columns as columns, one block per method. A mean
// gives its count of sequences with a BD-rate of those in its set, "(4 of
// 5)"; a config without encodes of a sequence shows "-".
std::string TableText(const TablePlan& plan, const std::vector<TableColumn>& printed,
                      const std::vector<TableCell>& cells);

// Rows of cells as text, each column as wide as its widest cell, two
// spaces between.
std::string AlignedRows(const std::vector<std::vector<std::string>>& rows);

// One line per sequence with a printed cell that has no BD-rate: how many
// of its printed cells lack one, and the first one's reason.
std::string GapNotes(const TablePlan& plan, const std::vector<TableColumn>& printed,
                     const std::vector<TableCell>& cells);

#endif
