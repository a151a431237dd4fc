#ifndef SEQMETER_CAMPAIGN_TABLE_MEAN_ROWS_H
#define SEQMETER_CAMPAIGN_TABLE_MEAN_ROWS_H

#include <string>
#include <vector>

// The rows of figures pooled over sequences, beside the sequences' own
// rows, as table.csv, table.json, the printed table, times.csv and the
// page name them; the names are made here alone. A pool over the set is
// named after its pool ("mean", "min", "max"), over a category
// "POOL:CATEGORY"; the mean over the sequences every tested config has a
// BD-rate for is "mean:common".

enum class Pool { Mean, Least, Greatest };

// The row of a pool over the set (category empty) or over one category.
std::string PoolRowName(Pool pool, const std::string& category = "");

std::string CommonMeanRowName();

// True for a least or greatest row's name.
bool IsLeastOrGreatestRow(const std::string& name);

// The rows of means the printed table shows after the sequences, in their
// order: the set's, the common sequences', each category's.
std::vector<std::string> PrintedMeanRows(const std::vector<std::string>& categories);

#endif
