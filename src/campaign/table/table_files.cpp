/*
 * Writes the planned table's cells out as two strings, one CSV and one JSON. Both walk the same
 * cell list in the order given and compute nothing, so each value is as it stands in the cell.
 * Facts that hold for the whole table, such as the methods and the statistic, come from the plan
 * and stand once at the head of the JSON. A value the cell lacks becomes an empty CSV field or a
 * JSON null.
 */
#include "campaign/table/table_files.h"

#include <nlohmann/json.hpp>

#include "bd/bd_report.h"
#include "campaign/files/csv_reader.h"
#include "common/decimal.h"

namespace {

// Null as a whole means the cell has no delta; a null "rate" inside an object means there is one,
// but its rates do not overlap.
nlohmann::ordered_json Overlap(const TableCell& cell)
{
    if (!cell.delta.has_value())
        return nullptr;
    nlohmann::ordered_json overlap;
    overlap["quality"] = {cell.delta->qualityLow, cell.delta->qualityHigh};
    overlap["rate"] = cell.delta->ratesOverlap ? nlohmann::ordered_json{cell.delta->rateLow, cell.delta->rateHigh}
                                               : nlohmann::ordered_json();
    return overlap;
}

nlohmann::ordered_json CellJson(const TableCell& cell)
{
    // Absent values stay in the entry as null, so each cell has the same keys.
    const auto orNull = [](const auto& value) {
        return value.has_value() ? nlohmann::ordered_json(*value) : nlohmann::ordered_json();
    };
    nlohmann::ordered_json entry;
    entry["sequence"] = cell.sequence;
    entry["category"] = cell.category;
    entry["config"] = cell.config;
    entry["metric"] = cell.column.metric;
    entry["column"] = cell.column.column;
    entry["method"] = cell.method;
    entry["bd_rate"] = orNull(cell.bdRate);
    entry["points"] = cell.points;
    entry["sequences"] = orNull(cell.sequences);
    entry["reason"] = cell.reason.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(cell.reason);
    entry["overlap"] = Overlap(cell);
    entry["range"] = cell.range;
    return entry;
}

}  // namespace

// The fields must be joined in the order of the header line, as nothing else ties a value to its
// name.
std::string TableCsv(const TablePlan& plan, const std::vector<TableCell>& cells)
{
    std::string csv = "sequence,category,config,anchor,metric,column,method,bd_rate,points,reason,sequences,range\n";
    for (const TableCell& cell : cells)
        csv += CsvField(cell.sequence) + "," + CsvField(cell.category) + "," + CsvField(cell.config) + "," +
               CsvField(plan.anchor) + "," + cell.column.metric + "," + cell.column.column + "," + cell.method + "," +
               (cell.bdRate.has_value() ? ShortestText(*cell.bdRate) : "") + "," + std::to_string(cell.points) + "," +
               CsvField(cell.reason) + "," + (cell.sequences.has_value() ? std::to_string(*cell.sequences) : "") +
               "," + cell.range + "\n";
    return csv;
}

std::string TableJson(const TablePlan& plan, const std::vector<TableCell>& cells)
{
    nlohmann::ordered_json json;
    json["anchor"] = plan.anchor;
    json["statistic"] = plan.statistic;
    json["decibels"] = plan.decibels;
    // A table of other weights than the default 6:1:1 names them.
    if (plan.weights != WeightSet{})
        json["weights"] = {{"psnr_yuv", WeightsText(plan.weights.yuv)},
                           {"waverage", WeightsText(plan.weights.average)},
                           {"apsnr_yuv", WeightsText(plan.weights.aggregate)}};
    // Set to an array first, since a key that is only pushed to would be null, not [], for an
    // empty list.
    json["methods"] = nlohmann::ordered_json::array();
    for (const BdMethod method : plan.methods)
        json["methods"].push_back(MethodKey(method));
    json["cells"] = nlohmann::ordered_json::array();
    for (const TableCell& cell : cells)
        json["cells"].push_back(CellJson(cell));
    return json.dump() + "\n";
}
