/*
 * Lays the table's cells out as text for reading: one aligned block per method, and separate notes
 * on the sequences with gaps. A block looks up the cell for each row, config and column, turns it
 * into text, and hands the finished rows to the aligner. Cells without a BD-rate put their reason
 * in a list that belongs to the block and is printed under it, so the numbering starts again at
 * [1] with each method. The notes read the same cells, but count over all methods at once.
 */
#include "campaign/table/table_text.h"

#include <algorithm>

#include "bd/bd_report.h"
#include "campaign/table/mean_rows.h"
#include "common/decimal.h"

namespace {

// Drops the minus sign of a value that rounds to zero: -0.00001 becomes "-0.0000", which holds
// only the characters "-0." and so is shown as "0.0000". A value such as -0.0312 has another digit
// and keeps its sign.
std::string Percent(double value)
{
    const std::string text = FixedText(value, 4);
    return text.find_first_not_of("-0.") == std::string::npos ? text.substr(text[0] == '-' ? 1 : 0) : text;
}

// A cell's text; one without a BD-rate gives the number of its reason,
// which the block lists once below its rows: reasons are long, and repeat.
std::string CellText(const TableCell& cell, std::vector<std::string>& reasons)
{
    // Reasons are numbered from 1 in the order they first turn up. With reasons A, B, A, the cells
    // read [1], [2], [1], and the list holds two entries.
    if (!cell.bdRate.has_value()) {
        auto found = std::find(reasons.begin(), reasons.end(), cell.reason);
        if (found == reasons.end())
            found = reasons.insert(reasons.end(), cell.reason);
        std::string mark = "n/a [";
        mark += std::to_string(found - reasons.begin() + 1);
        mark += ']';
        return mark;
    }
    if (!cell.IsMean())
        return Percent(*cell.bdRate);
    // A mean with a BD-rate must have its sequences set, as it is read here without a check.
    return Percent(*cell.bdRate) + " (" + std::to_string(cell.points) + " of " + std::to_string(*cell.sequences) + ")";
}

bool IsPrinted(const std::vector<TableColumn>& printed, const TableCell& cell)
{
    return std::find(printed.begin(), printed.end(), cell.column) != printed.end();
}

// The rows: each sequence, then the means (a sequence may be named mean).
std::vector<std::pair<std::string, bool>> RowNames(const TablePlan& plan)
{
    // The flag is true for a mean, which keeps it apart from a sequence of the same name when
    // cells are looked up.
    std::vector<std::pair<std::string, bool>> names;
    for (const CampaignSequence& sequence : plan.manifest->sequences)
        names.emplace_back(sequence.name, false);
    for (const std::string& mean : PrintedMeanRows(plan.categories))
        names.emplace_back(mean, true);
    return names;
}

}  // namespace

// Takes two passes, because no row can be padded before the widest cell of each column is known.
// Rows may differ in length. In a column whose widest cell has 7 characters, a cell of 4 is
// followed by 7 - 4 + 2 = 5 spaces.
std::string AlignedRows(const std::vector<std::vector<std::string>>& rows)
{
    std::vector<size_t> widths;
    for (const auto& row : rows) {
        widths.resize(std::max(widths.size(), row.size()), 0);
        for (size_t i = 0; i < row.size(); ++i)
            widths[i] = std::max(widths[i], row[i].size());
    }
    std::string text;
    for (const auto& row : rows) {
        std::string line;
        for (size_t i = 0; i < row.size(); ++i) {
            line += row[i];
            if (i + 1 < row.size())
                line += std::string(widths[i] - row[i].size() + 2, ' ');
        }
        // A last cell left empty leaves no spaces behind.
        text += line.substr(0, line.find_last_not_of(' ') + 1) + "\n";
    }
    return text;
}

namespace {

std::string MethodBlock(const TablePlan& plan, const std::vector<TableColumn>& printed,
                        const std::vector<TableCell>& cells, BdMethod method)
{
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> header = {std::string("BD-rate % (") + MethodName(method) + ") against " + plan.anchor};
    // The rows below must nest configs and columns in this same order, or their cells would stand
    // under the wrong headings.
    for (const std::string& config : plan.tested)
        for (const TableColumn& column : printed)
            header.push_back(config + " " + column.metric + ":" + column.column);
    rows.push_back(header);
    std::vector<std::string> reasons;
    for (const std::pair<std::string, bool>& rowName : RowNames(plan)) {
        const std::string& name = rowName.first;
        const bool isMean = rowName.second;
        std::vector<std::string> row = {name};
        for (const std::string& config : plan.tested) {
            for (const TableColumn& column : printed) {
                // The first cell that matches is taken, and its range plays no part in the match.
                const auto cell = std::find_if(cells.begin(), cells.end(), [&](const TableCell& c) {
                    return c.sequence == name && c.IsMean() == isMean && c.config == config && c.column == column &&
                           c.method == MethodKey(method);
                });
                row.push_back(cell == cells.end() ? "-" : CellText(*cell, reasons));
            }
        }
        rows.push_back(row);
    }
    std::string text = AlignedRows(rows);
    // Comes after the rows are built, since building them is what fills the list; entry k is
    // printed as k + 1, the number its cells show.
    for (size_t k = 0; k < reasons.size(); ++k) {
        text += '[';
        text += std::to_string(k + 1);
        text += "] ";
        text += reasons[k];
        text += '\n';
    }
    return text;
}

}  // namespace

std::string TableText(const TablePlan& plan, const std::vector<TableColumn>& printed,
                      const std::vector<TableCell>& cells)
{
    std::string text;
    for (const BdMethod method : plan.methods)
        text += MethodBlock(plan, printed, cells, method);
    return text;
}

std::string GapNotes(const TablePlan& plan, const std::vector<TableColumn>& printed,
                     const std::vector<TableCell>& cells)
{
    std::string notes;
    for (const CampaignSequence& sequence : plan.manifest->sequences) {
        int shown = 0;
        int missing = 0;
        // Points into cells, and is set just when missing goes above zero, so it also decides
        // whether the sequence gets a line.
        const TableCell* first = nullptr;
        for (const TableCell& cell : cells) {
            if (cell.sequence != sequence.name || cell.IsMean() || !IsPrinted(printed, cell))
                continue;
            ++shown;
            if (cell.bdRate.has_value())
                continue;
            ++missing;
            if (first == nullptr)
                first = &cell;
        }
        if (first != nullptr)
            notes += "Sequence " + sequence.name + " has no BD-rate in " + std::to_string(missing) + " of " +
                     std::to_string(shown) + " cells: " + first->config + " " + first->column.metric + ":" +
                     first->column.column + " " + first->method + ": " + first->reason + "\n";
    }
    return notes;
}
