/*
 * Summarises a campaign's BD-rates and times by class of sequence. SummaryBlocks makes one block
 * per method, tested config and range that has cells; ColumnsOf picks the block's columns from
 * what the plan holds, and BlockOf fills a row for each class and one for all sequences. Each
 * figure comes from FigureOf, which looks up a cell, weighs three of them or finds a time ratio,
 * and StatsOf reduces a row's figures to average, extremes and counts. SummaryText prints the
 * blocks.
 */
#include "campaign/sheets/class_summary.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "bd/bd_report.h"
#include "campaign/table/table_text.h"

namespace {

// Each summary column's table column: of seqmeter's own, and of libvmaf's
// ctc set, which the summary takes where the campaign measured it (what
// the test conditions' numbers are).
struct BdColumn {
    const char* name;
    TableColumn own;
    TableColumn library;
};
// The order here is the order of the summary's columns, and FigureOf needs PSNR_Y to be first. An
// empty metric marks a column with no cell of its own; PSNR_YUV's empty column is filled in by
// ColumnsOf. Both rows are recognised by their names, so renaming them means changing those tests
// too.
const BdColumn kBdColumns[] = {
    {"PSNR_Y", {"psnr", "y"}, {"ctc", "psnr_y"}},
    {"PSNR_U", {"psnr", "u"}, {"ctc", "psnr_cb"}},
    {"PSNR_V", {"psnr", "v"}, {"ctc", "psnr_cr"}},
    {"PSNR_YUV", {"psnr", ""}, {"ctc", ""}},  // of the plan's weights
    {"wAverage", {"", ""}, {"", ""}},
    {"SSIM", {"ssim", "y"}, {"ctc", "float_ssim"}},
    {"MS-SSIM", {"msssim", "y"}, {"ctc", "float_ms_ssim"}},
    {"VMAF", {"vmaf", "all"}, {"ctc", "vmaf"}},
    {"VMAF-NEG", {"vmaf_neg", "all"}, {"ctc", "vmaf_neg"}},
    {"PSNR-HVS", {"psnr_hvs", "all"}, {"ctc", "psnr_hvs"}},
    {"CIEDE2000", {"ciede2000", "all"}, {"ctc", "ciede2000"}}};

bool Has(const std::vector<TableColumn>& columns, const TableColumn& column)
{
    return std::find(columns.begin(), columns.end(), column) != columns.end();
}

// This one column decides for the whole summary. Where it is present, each BD column is looked for
// in the ctc set, and one missing there is left out even if seqmeter's own was measured.
bool TakesLibrarySet(const TablePlan& plan)
{
    return Has(plan.columns, {"ctc", "psnr_y"});
}

std::vector<SummaryColumn> ColumnsOf(const TablePlan& plan, bool times, bool encodeTimes, bool decodeTimes)
{
    std::vector<SummaryColumn> columns;
    const bool library = TakesLibrarySet(plan);
    const auto planes = [&](const char* y, const char* u, const char* v) {
        return Has(plan.columns, {library ? "ctc" : "psnr", y}) && Has(plan.columns, {library ? "ctc" : "psnr", u}) &&
               Has(plan.columns, {library ? "ctc" : "psnr", v});
    };
    // The two derived columns, PSNR_YUV and wAverage, are shown only where all three planes are in
    // the plan.
    const bool psnr = library ? planes("psnr_y", "psnr_cb", "psnr_cr") : planes("y", "u", "v");
    const std::string yuv = YuvColumnName(plan.weights.yuv);
    for (const BdColumn& each : kBdColumns) {
        TableColumn column = library ? each.library : each.own;
        const bool weighed = std::string(each.name) == "PSNR_YUV";
        if (weighed)
            column.column = library ? "psnr_" + yuv : yuv;
        const bool derived = column.metric.empty() || weighed;
        // A plan with psnr y, u and v and ssim y gives PSNR_Y, PSNR_U, PSNR_V, PSNR_YUV, wAverage
        // and SSIM. PSNR_YUV is admitted by its planes, not by its own column; if its cell is
        // absent, BdFigure gives a reason in place of a value.
        if (derived ? psnr : Has(plan.columns, column))
            columns.push_back({each.name, column});
    }
    // The times have no table column: FigureOf knows them by these names.
    if (times && encodeTimes)
        columns.push_back({"EncT", {}});
    if (times && decodeTimes)
        columns.push_back({"DecT", {}});
    return columns;
}

// The classes in the order the manifest first names them.
std::vector<std::string> ClassesOf(const Manifest& manifest)
{
    std::vector<std::string> classes;
    // A sequence without a category adds no row and counts only in Overall.
    for (const CampaignSequence& sequence : manifest.sequences)
        if (!sequence.category.empty() && std::find(classes.begin(), classes.end(), sequence.category) == classes.end())
            classes.push_back(sequence.category);
    return classes;
}

// A sequence's figure of one summary column, or why it has none; for the
// times, its points' own ratios too.
struct Figure {
    std::optional<double> value;
    std::string reason;
    std::vector<std::optional<double>> points;
};

using CellIndex = std::map<std::string, const TableCell*>;  // SEQUENCE|METRIC:COLUMN

// A cell that is found may itself lack a BD-rate, in which case its own reason is passed on. Only
// a cell that is not there at all gives "no encodes".
Figure BdFigure(const CellIndex& index, const std::string& sequence, const TableColumn& column)
{
    const auto found = index.find(sequence + "|" + column.metric + ":" + column.column);
    if (found == index.end())
        return {std::nullopt, "no encodes", {}};
    return {found->second->bdRate, found->second->reason, {}};
}

Figure FigureOf(const CellIndex& index, const CampaignTimes& times, const SummaryBlock& block,
                const std::string& sequence, const SummaryColumn& column, const PlaneWeights& averaged)
{
    // Weighs the three planes' BD-rates, not their qualities. If any plane has none there is no
    // average, and the reason is that of the first missing plane in the order Y, U, V.
    if (column.name == "wAverage") {
        // The block's first column tells which set is in use: wAverage is shown only where all
        // three planes are, so PSNR_Y is there too and leads the list. The block must therefore
        // have its columns before any figure is asked for.
        const bool library = block.columns.front().column.metric == "ctc";
        const Figure y = BdFigure(index, sequence, library ? TableColumn{"ctc", "psnr_y"} : TableColumn{"psnr", "y"});
        const Figure u = BdFigure(index, sequence, library ? TableColumn{"ctc", "psnr_cb"} : TableColumn{"psnr", "u"});
        const Figure v = BdFigure(index, sequence, library ? TableColumn{"ctc", "psnr_cr"} : TableColumn{"psnr", "v"});
        if (!y.value || !u.value || !v.value)
            return {std::nullopt, !y.value ? y.reason : !u.value ? u.reason : v.reason, {}};
        return {Weighed(averaged, *y.value, *u.value, *v.value), "", {}};
    }
    if (column.name == "EncT" || column.name == "DecT") {
        // Ratios are matched by sequence and config alone; neither range nor method plays a part.
        // The reason given with a match matters only where its value is empty.
        for (const TimeRatio& ratio : times.ratios)
            if (ratio.sequence == sequence && ratio.config == block.config)
                return {column.name == "EncT" ? ratio.encode : ratio.decode, "no time",
                        column.name == "EncT" ? ratio.pointEncode : ratio.pointDecode};
        return {std::nullopt, "no time", {}};
    }
    return BdFigure(index, sequence, column.column);
}

// The sequences' figures: their mean, least and greatest. The times', as
// the conditions' workbook takes them: the geometric mean, least and
// greatest of every point's ratio.
SummaryStats StatsOf(const std::vector<std::optional<double>>& values,
                     const std::optional<std::vector<std::optional<double>>>& pointRatios)
{
    SummaryStats stats;
    // count takes in the sequences without a figure and success leaves them out. Figures of 2,
    // none and -4 give an average of -1, a minimum of -4, a maximum of 2 and 2 successes of 3.
    stats.count = static_cast<int>(values.size());
    double sum = 0;
    for (const std::optional<double>& value : values) {
        if (!value)
            continue;
        ++stats.success;
        sum += *value;
    }
    // Returning here leaves average, minimum and maximum empty and keeps the division below from
    // dividing by zero.
    if (stats.success == 0)
        return stats;
    // Points that cannot be paired leave the sequences' own ratios.
    const bool paired = pointRatios.has_value() &&
                        std::any_of(pointRatios->begin(), pointRatios->end(),
                                    [](const std::optional<double>& ratio) { return ratio.has_value(); });
    // Only the average and the extremes come from the points; success and count still speak of
    // sequences.
    const std::vector<std::optional<double>>& pooled = paired ? *pointRatios : values;
    for (const std::optional<double>& value : pooled)
        if (value) {
            stats.minimum = stats.minimum ? std::min(*stats.minimum, *value) : *value;
            stats.maximum = stats.maximum ? std::max(*stats.maximum, *value) : *value;
        }
    // Ratios need a geometric mean: 0.5 and 2 cancel out to 1, where the arithmetic mean would say
    // 1.25. BD-rates are averaged arithmetically.
    stats.average = pointRatios.has_value() ? GeometricMean(pooled) : std::optional<double>(sum / stats.success);
    return stats;
}

SummaryBlock BlockOf(const TablePlan& plan, const std::vector<TableCell>& cells, const CampaignTimes& times,
                     const std::string& config, const std::string& range, const std::string& method,
                     const std::vector<SummaryColumn>& columns)
{
    SummaryBlock block{config, range, method, columns, ClassesOf(*plan.manifest), {}, {}};
    // Overall comes after the classes and is matched by this text below, where it lets every
    // sequence in that has the config.
    block.rows.push_back("Overall");
    // Holds pointers into cells, used only during this call. Rows of means are kept out, as the
    // averages here are worked out from the sequences themselves.
    CellIndex index;
    for (const TableCell& cell : cells)
        if (!cell.IsMean() && cell.config == config && cell.range == range && cell.method == method)
            index[cell.sequence + "|" + cell.column.metric + ":" + cell.column.column] = &cell;
    for (const std::string& row : block.rows) {
        std::vector<SummaryStats>& stats = block.stats.emplace_back();
        for (const SummaryColumn& column : columns) {
            const bool time = column.name == "EncT" || column.name == "DecT";
            std::vector<std::optional<double>> values;
            std::vector<std::optional<double>> pointRatios;
            for (const CampaignSequence& sequence : plan.manifest->sequences) {
                if (!sequence.HasConfig(config) || (row != "Overall" && sequence.category != row))
                    continue;
                const Figure figure = FigureOf(index, times, block, sequence.name, column, plan.weights.average);
                values.push_back(figure.value);
                if (figure.value)
                    pointRatios.insert(pointRatios.end(), figure.points.begin(), figure.points.end());
                // Every sequence with the config passes through the Overall row, so noting gaps
                // only there lists each once and not again for its class. Missing times are not
                // noted.
                if (row == "Overall" && !time && !figure.value)
                    block.gaps.push_back({sequence.name, column.name, figure.reason});
            }
            stats.push_back(StatsOf(values, time ? std::optional(pointRatios) : std::nullopt));
        }
    }
    return block;
}

std::string Fixed(const std::optional<double>& value)
{
    if (!value)
        return "n/a";
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", *value);
    return text;
}

}  // namespace

std::vector<SummaryBlock> SummaryBlocks(const TablePlan& plan, const std::vector<TableCell>& cells,
                                        const CampaignTimes& times)
{
    // One ratio with a time, whatever its config, brings the column in for all of them; a config
    // with no times then shows n/a.
    bool encodeTimes = false;
    bool decodeTimes = false;
    for (const TimeRatio& ratio : times.ratios) {
        encodeTimes = encodeTimes || ratio.encode.has_value();
        decodeTimes = decodeTimes || ratio.decode.has_value();
    }
    std::vector<SummaryBlock> blocks;
    for (const BdMethod method : plan.methods) {
        for (const std::string& config : plan.tested) {
            // A ladder's hulls in place of the whole range.
            for (const std::string& range : {plan.mainRange, std::string("high"), std::string("med"),
                                             std::string("low")}) {
                // A config without cells in a range gets no block, rather than one full of n/a.
                const bool held = std::any_of(cells.begin(), cells.end(), [&](const TableCell& cell) {
                    return cell.config == config && cell.range == range;
                });
                if (!held)
                    continue;
                // Time ratios don't depend on the range, so the times go with the main range only
                // instead of being repeated under the others.
                const std::vector<SummaryColumn> columns =
                    ColumnsOf(plan, range == plan.mainRange, encodeTimes, decodeTimes);
                blocks.push_back(BlockOf(plan, cells, times, config, range, MethodKey(method), columns));
            }
        }
    }
    return blocks;
}

std::string SummaryText(const std::vector<SummaryBlock>& blocks, const std::string& anchor)
{
    std::string text;
    for (const SummaryBlock& block : blocks) {
        std::vector<std::vector<std::string>> lines;
        std::vector<std::string> header = {block.config + " against " + anchor + ", " + block.range + " points, " +
                                           block.method};
        for (const SummaryColumn& column : block.columns)
            header.push_back(column.name + " avg [min, max] n");
        lines.push_back(header);
        for (size_t r = 0; r < block.rows.size(); ++r) {
            std::vector<std::string> line = {block.rows[r]};
            // stats[r] belongs to rows[r] and follows the order of columns, which keeps each entry
            // under its heading. The example in StatsOf would print as -1.0000 [-4.0000, 2.0000]
            // 2/3.
            for (const SummaryStats& stats : block.stats[r])
                line.push_back(Fixed(stats.average) + " [" + Fixed(stats.minimum) + ", " + Fixed(stats.maximum) +
                               "] " + std::to_string(stats.success) + "/" + std::to_string(stats.count));
            lines.push_back(line);
        }
        text += "\n" + AlignedRows(lines);
    }
    return text;
}
