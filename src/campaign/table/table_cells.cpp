/*
 * Turns the reports of a campaign's encodes into BD-rate cells, and those cells into pooled ones.
 * SequenceCells walks the manifest, has CurveOf build an anchor curve and a test curve per column,
 * and PushCells compares the two and adds a cell per method. What goes wrong on the way travels as
 * text in a curve's reason and ends up in a cell without a number, so a missing report still shows
 * in the table. MeanCells works on the finished sequence cells, so it comes second and with the
 * same plan, whose manifest must be set. CurvePoints and HullPoints hand out the points of the
 * same curves.
 */
#include "campaign/table/table_cells.h"

#include <algorithm>
#include <cmath>

#include "bd/bd_report.h"
#include "bd/rd_points.h"
#include "campaign/table/mean_rows.h"

// The order is tied to RangeOf, which takes the index into this array as its range: 0 is high, 1
// med, 2 low.
const char* const kRanges[3] = {"high", "med", "low"};

namespace {

// Why an encode has no report: its failure where the run recorded one.
std::string MissingReason(const TablePlan& plan, const CampaignSequence& sequence, const CampaignEncode& encode)
{
    // The key has to be put together just as the plan's failures are keyed,
    // SEQUENCE/CONFIG/ENCODE; ReadPoint looks up the same string.
    const auto failure = plan.failures.find(sequence.name + "/" + encode.config + "/" + encode.path);
    if (failure != plan.failures.end())
        return "failed: " + encode.path + ": " + failure->second;
    return "no report of " + encode.path;
}

// The points of one configuration of one sequence for one column, or why
// there are none.
struct Curve {
    RdCurve curve;
    // Empty when the curve can be compared.
    std::string reason;
    std::string readReason;  // of the points alone, before their order is checked
};

// Why points sorted by rate make no curve: too few, or a quality that does
// not rise with the rate.
std::string OrderReason(const std::vector<RdPoint>& points)
{
    // Compare takes the first and last points without a check and relies on this test for there
    // being any.
    if (points.size() < 2)
        return "fewer than 2 points";
    // The rise has to be strict in both: rates 100, 200, 200 fail for the equal pair, and so do
    // qualities 34, 36, 36. Compare relies on it to take the first point as the lowest quality and
    // the last as the highest.
    for (size_t k = 1; k < points.size(); ++k)
        if (points[k].rate == points[k - 1].rate || points[k].quality <= points[k - 1].quality)
            return "quality does not rise with rate";
    return "";
}

// One encode's point, or why it has none.
std::string ReadPoint(const TablePlan& plan, const CampaignSequence& sequence, const CampaignEncode& encode,
                      const TableColumn& column, CampaignReports& reports, RdPoint& point)
{
    // A report older than the failure is not the encode's now.
    if (plan.failures.count(sequence.name + "/" + encode.config + "/" + encode.path) != 0)
        return MissingReason(plan, sequence, encode);
    // The pointer is null where there is no report to read; a report that is there but no longer
    // matches its inputs says so in changed, and gives no point either.
    const CampaignReport* read = reports.Of(sequence, encode);
    if (read == nullptr)
        return MissingReason(plan, sequence, encode);
    if (!read->changed.empty())
        return read->changed;
    const nlohmann::json* report = &read->document;
    // The line is the point's way back to its encode: PointsOf finds the encode by it after
    // sorting and the hull have moved or dropped points.
    point.line = encode.line;
    // The manifest's rate where it gives one, else the encode's own.
    std::string lacking;
    // The size-based rate only replaces a rate taken from the report, never one the manifest
    // gives, and where the report lacks the size or the seconds the encoded rate stays.
    std::optional<double> rate = encode.rate.has_value() ? encode.rate : EncodedRateOf(*report, lacking);
    if (plan.sheetConventions && !encode.rate.has_value() && rate.has_value())
        rate = FileSizeRateOf(*report).value_or(*rate);
    // Decibels are for SSIM-like qualities; PSNR is in them already.
    const bool similarity = column.metric == "ssim" || column.metric == "msssim";
    // Under the sheet conventions ssim and msssim are in decibels even if plan.decibels is false,
    // and other metrics are not even if it is true.
    const bool decibels = plan.sheetConventions ? similarity : plan.decibels && column.metric != "psnr";
    const QualityField field{column.metric, plan.statistic, column.column, decibels};
    // Without a rate the quality is not asked for, so lacking still holds what EncodedRateOf left
    // there. It is empty below when a quality was found but is infinite or NaN, hence the finite
    // quality wording.
    const std::optional<double> quality = rate.has_value() ? QualityOf(*report, field, lacking) : std::nullopt;
    if (!quality.has_value() || !std::isfinite(*quality))
        return "the report of " + encode.path + " has no " + (lacking.empty() ? "finite quality" : lacking);
    point.rate = *rate;
    point.quality = *quality;
    return "";
}

// The curve of a config's encodes, of one rung where given.
Curve CurveOf(const TablePlan& plan, const CampaignSequence& sequence, const std::string& config,
              const TableColumn& column, CampaignReports& reports, const std::string* rung = nullptr)
{
    Curve result;
    result.curve.file = sequence.name + "/" + config;
    for (const CampaignEncode& encode : sequence.encodes) {
        // With no rung given, encodes of every rung are taken together; with one given, an encode
        // that has no rung is passed over.
        if (encode.config != config || (rung != nullptr && (!encode.rung.has_value() || encode.rung->name != *rung)))
            continue;
        RdPoint point;
        result.readReason = ReadPoint(plan, sequence, encode, column, reports, point);
        // One unreadable encode voids the whole curve: a BD-rate over the remaining points would
        // look valid but cover a different range. The reason goes into both fields, since RangeOf
        // and HullOf look at readReason alone.
        if (!result.readReason.empty()) {
            result.reason = result.readReason;
            return result;
        }
        result.curve.points.push_back(point);
    }
    std::vector<RdPoint>& points = result.curve.points;
    // The manifest may list encodes in any order; OrderReason, RangeOf and Compare all need the
    // lowest rate first.
    std::stable_sort(points.begin(), points.end(), [](const RdPoint& a, const RdPoint& b) { return a.rate < b.rate; });
    result.reason = OrderReason(points);
    return result;
}

// The BD figures of two curves, or why there are none.
std::optional<BdDelta> Compare(const Curve& anchor, const Curve& test, std::string& reason)
{
    // The anchor's fault is told first and marked as such, since it empties the cells of each
    // config compared with it; the test's own reason shows only once the anchor is sound.
    reason = !anchor.reason.empty() ? "anchor: " + anchor.reason : test.reason;
    if (!reason.empty())
        return std::nullopt;
    const std::vector<RdPoint>& a = anchor.curve.points;
    const std::vector<RdPoint>& t = test.curve.points;
    // The shared quality span runs from the higher of the two lowest to the lower of the two
    // highest. An anchor of 30 to 36 against a test of 36 to 40 gives 36 >= 36: touching at one
    // value is no overlap, as there is nothing to integrate over.
    if (std::max(a.front().quality, t.front().quality) >= std::min(a.back().quality, t.back().quality)) {
        reason = "no overlap";
        return std::nullopt;
    }
    return CompareCurves(anchor.curve, test.curve);
}

size_t EncodesOf(const CampaignSequence& sequence, const std::string& config)
{
    // Counts what the manifest lists, whether or not the reports can be read, so a failed encode
    // does not change which ranges a config gets.
    return static_cast<size_t>(std::count_if(sequence.encodes.begin(), sequence.encodes.end(),
                                             [&](const CampaignEncode& encode) { return encode.config == config; }));
}

// The curve of a range of six points: four of them, by rate.
Curve RangeOf(const Curve& whole, size_t range)
{
    // The whole curve's order fault is left behind on purpose: if only its two lowest points fail
    // to rise, low is refused while high can still be compared.
    Curve part;
    part.curve.file = whole.curve.file;
    // A range is a curve of its own: only its points need rise.
    part.reason = whole.readReason;
    const std::vector<RdPoint>& points = whole.curve.points;
    if (part.reason.empty() && points.size() != kRangedPoints)
        part.reason = "not " + std::to_string(kRangedPoints) + " points";
    if (!part.reason.empty())
        return part;
    // Points are by rate, lowest first: high is the last four.
    const size_t first = range == 0 ? kRangedPoints - kRangePoints : range == 1 ? 1 : 0;
    part.curve.points.assign(points.begin() + static_cast<std::ptrdiff_t>(first),
                             points.begin() + static_cast<std::ptrdiff_t>(first + kRangePoints));
    part.reason = OrderReason(part.curve.points);
    return part;
}

// The hull of a ladder's curve: every rung's points at once.
Curve HullOf(const Curve& whole)
{
    Curve hull;
    hull.curve.file = whole.curve.file;
    hull.readReason = whole.readReason;
    // The whole curve's reason is not looked at, because points of mixed rungs seldom rise in
    // order; only an unreadable point stops the hull.
    hull.reason = whole.readReason;
    if (!hull.reason.empty())
        return hull;
    hull.curve.points = UpperHull(whole.curve.points);
    // The hull already rises in rate and quality, so what this can still find is a hull of fewer
    // than two points, as when the lowest rate has the highest quality.
    hull.reason = OrderReason(hull.curve.points);
    return hull;
}

bool HasRungs(const CampaignSequence& sequence)
{
    // One encode with a rung is enough to treat the whole sequence as a ladder; its encodes
    // without one then count in the hull but in no rung's cells.
    return std::any_of(sequence.encodes.begin(), sequence.encodes.end(),
                       [](const CampaignEncode& encode) { return encode.rung.has_value(); });
}

void PushCells(const TablePlan& plan, const CampaignSequence& sequence, const std::string& config,
               const TableColumn& column, const Curve& anchor, const Curve& test, const std::string& range,
               std::vector<TableCell>& cells)
{
    std::string reason;
    const std::optional<BdDelta> delta = Compare(anchor, test, reason);
    // A cell is added for each method even when the comparison failed, so that the table has a
    // place to show the reason.
    for (const BdMethod method : plan.methods) {
        TableCell cell{sequence.name, sequence.category, config, column, MethodKey(method), std::nullopt,
                       static_cast<int>(test.curve.points.size()), std::nullopt, reason, delta, range};
        if (delta.has_value()) {
            cell.bdRate = delta->rate.Of(method);
            // The curves passed Compare, which asks for two points, but a method may need more
            // than that.
            if (!cell.bdRate.has_value())
                cell.reason = "fewer than " + std::to_string(LeastPoints(method)) + " points";
            // A rate that is not finite is taken out again, otherwise it would spoil each mean,
            // least or greatest that PoolOf draws from this cell. This reason replaces the one
            // about too few points.
            if (const std::string figure = NotFiniteFigure(*delta, {method}, true); !figure.empty()) {
                cell.bdRate.reset();
                cell.reason = figure + " is not a finite number: the rates or qualities lie too far apart";
            }
        }
        cells.push_back(cell);
    }
}

// A ladder sequence's cells of one config and column: the hulls', or
// each rung's (and of a rung of six points, its high, med and low four).
// Mixed rungs are not one curve: there is no whole range.
void AddLadderCells(const TablePlan& plan, const CampaignSequence& sequence, const std::string& config,
                    const TableColumn& column, CampaignReports& reports, bool ranges, std::vector<TableCell>& cells)
{
    if (!ranges) {
        const Curve anchor = HullOf(CurveOf(plan, sequence, plan.anchor, column, reports));
        const Curve test = HullOf(CurveOf(plan, sequence, config, column, reports));
        PushCells(plan, sequence, config, column, anchor, test, "hull", cells);
        return;
    }
    // A rung that only one of the two configs has still gets its cells: the other's curve is empty
    // and the reason says fewer than 2 points.
    for (const std::string& rung : LadderRungs(sequence, plan.anchor, config)) {
        const Curve anchor = CurveOf(plan, sequence, plan.anchor, column, reports, &rung);
        const Curve test = CurveOf(plan, sequence, config, column, reports, &rung);
        PushCells(plan, sequence, config, column, anchor, test, rung, cells);
        // This counts points read, not encodes listed, and on both sides. A six-point rung with an
        // unreadable encode thus gets its rung cell with the reason, but no high, med and low
        // cells.
        if (anchor.curve.points.size() != kRangedPoints || test.curve.points.size() != kRangedPoints)
            continue;
        for (size_t range = 0; range < 3; ++range)
            PushCells(plan, sequence, config, column, RangeOf(anchor, range), RangeOf(test, range),
                      rung + ":" + kRanges[range], cells);
    }
}

// A sequence's cells of one config and column: of the whole range, or of
// the high, med and low ones where the config has six points.
void AddCells(const TablePlan& plan, const CampaignSequence& sequence, const std::string& config,
              const TableColumn& column, CampaignReports& reports, bool ranges, std::vector<TableCell>& cells)
{
    if (HasRungs(sequence)) {
        AddLadderCells(plan, sequence, config, column, reports, ranges, cells);
        return;
    }
    // Only the tested config decides whether there are range cells. If it has six encodes and the
    // anchor five, the cells are made and say that the anchor has not 6 points.
    if (ranges && EncodesOf(sequence, config) != kRangedPoints)
        return;
    const Curve anchor = CurveOf(plan, sequence, plan.anchor, column, reports);
    const Curve test = CurveOf(plan, sequence, config, column, reports);
    if (!ranges) {
        PushCells(plan, sequence, config, column, anchor, test, "all", cells);
        return;
    }
    for (size_t range = 0; range < 3; ++range)
        PushCells(plan, sequence, config, column, RangeOf(anchor, range), RangeOf(test, range), kRanges[range],
                  cells);
}

bool SameSlot(const TableCell& a, const TableCell& b)
{
    // The config is left out; PoolOf compares it separately.
    return a.column == b.column && a.method == b.method && a.range == b.range;
}

// Per column and method (column:metric:method), the sequences in which
// every tested config has a BD-rate.
std::map<std::string, std::vector<std::string>> CommonSequences(const TablePlan& plan,
                                                                const std::vector<TableCell>& cells)
{
    // Counts, per slot and sequence, the cells that have a BD-rate. A slot and sequence get one
    // cell per tested config, so a count equal to the number of tested configs means that none
    // lacks one: with three configs, a count of 2 leaves the sequence out.
    std::map<std::string, std::map<std::string, size_t>> rated;
    for (const TableCell& cell : cells)
        if (cell.bdRate.has_value())
            ++rated[cell.column.metric + ":" + cell.column.column + ":" + cell.method + ":" + cell.range][cell.sequence];
    std::map<std::string, std::vector<std::string>> common;
    // Going through the manifest rather than the counts keeps the sequences in the manifest's
    // order.
    for (const auto& [slot, counts] : rated)
        for (const CampaignSequence& sequence : plan.manifest->sequences)
            if (counts.count(sequence.name) != 0 && counts.at(sequence.name) == plan.tested.size())
                common[slot].push_back(sequence.name);
    return common;
}

// Pools the BD-rates that the sequences of a set have in one slot. The slot is a cell of which
// only config, column, method and range are read. For a set of three with -10, -4 and no rate, the
// count is 2, the mean -7, the least -10 and the greatest -4.
TableCell PoolOf(const std::vector<TableCell>& cells, const TableCell& slot, const std::string& name,
                 const std::vector<std::string>& set, const std::string& category, Pool pooled)
{
    double sum = 0;
    std::optional<double> least;
    std::optional<double> greatest;
    int count = 0;
    for (const TableCell& cell : cells) {
        if (cell.config == slot.config && SameSlot(cell, slot) && cell.bdRate.has_value() &&
            std::find(set.begin(), set.end(), cell.sequence) != set.end()) {
            sum += *cell.bdRate;
            least = least.has_value() ? std::min(*least, *cell.bdRate) : *cell.bdRate;
            greatest = greatest.has_value() ? std::max(*greatest, *cell.bdRate) : *cell.bdRate;
            ++count;
        }
    }
    // Here points holds how many sequences had a rate and sequences how many are in the set, 2 of
    // 3 in that example. Setting sequences, even to 0, is what makes IsMean true.
    TableCell pool{name, category, slot.config, slot.column, slot.method, std::nullopt, count,
                   static_cast<int>(set.size()), "", std::nullopt, slot.range};
    // Covers an empty set too, and keeps the division and the two empty optionals from being
    // reached.
    if (count == 0)
        pool.reason = "no sequence has a BD-rate";
    else
        pool.bdRate = pooled == Pool::Mean ? sum / count : pooled == Pool::Least ? *least : *greatest;
    return pool;
}

TableCell MeanOf(const std::vector<TableCell>& cells, const TableCell& slot, const std::string& name,
                 const std::vector<std::string>& set, const std::string& category)
{
    return PoolOf(cells, slot, name, set, category, Pool::Mean);
}

}  // namespace

std::optional<double> NumberAt(const nlohmann::json& document, std::initializer_list<const char*> path)
{
    const nlohmann::json* at = &document;
    for (const char* key : path) {
        // Both tests come before the lookup because operator[] on a const document is undefined
        // for a key that is absent. A step through an array or a plain value ends the search as
        // well.
        if (!at->is_object() || !at->contains(key))
            return std::nullopt;
        at = &(*at)[key];
    }
    return at->is_number() ? std::optional<double>(at->get<double>()) : std::nullopt;
}

std::optional<double> FileSizeRateOf(const nlohmann::json& report)
{
    const std::optional<double> seconds = NumberAt(report, {"summary", "encoded", "rec", "rate", "seconds"});
    const std::optional<double> size = NumberAt(report, {"summary", "campaign", "encode", "size"});
    // Written as a negation so that a NaN duration is refused together with zero and negative
    // ones.
    if (!seconds || !size || !(*seconds > 0))
        return std::nullopt;
    // Bytes to bits, then per second, then to kbit: 250000 bytes over 2 seconds make 1000 kbit/s.
    return *size * 8 / *seconds / 1000;
}

std::vector<RdPoint> UpperHull(std::vector<RdPoint> points)
{
    // Equal rates are put in rising quality because the loop below keeps the last point of a rate.
    std::stable_sort(points.begin(), points.end(), [](const RdPoint& a, const RdPoint& b) {
        return a.rate < b.rate || (a.rate == b.rate && a.quality < b.quality);
    });
    // Left to right, a point that does not turn the chain clockwise is
    // under the hull (or on it, between two others).
    const auto cross = [](const RdPoint& o, const RdPoint& a, const RdPoint& b) {
        // Positive when the path from o over a to b turns upwards, zero on a straight line. From
        // (1, 30) over (2, 31) to (3, 36) it is 1 * 6 - 1 * 2 = 4, so the middle point lies under
        // the hull and goes; at (2, 34) it is 6 - 8 = -2 and the point stays.
        return (a.rate - o.rate) * (b.quality - o.quality) - (a.quality - o.quality) * (b.rate - o.rate);
    };
    std::vector<RdPoint> hull;
    for (const RdPoint& point : points) {
        // Of points of one rate, the highest quality, which comes last.
        if (!hull.empty() && hull.back().rate == point.rate)
            hull.pop_back();
        // Repeated, since removing one point can leave the one before it under the new line as
        // well.
        while (hull.size() >= 2 && cross(hull[hull.size() - 2], hull.back(), point) >= 0)
            hull.pop_back();
        hull.push_back(point);
    }
    // Past the highest quality, more rate buys less.
    const auto best = std::max_element(hull.begin(), hull.end(), [](const RdPoint& a, const RdPoint& b) {
        return a.quality < b.quality;
    });
    // An empty hull has no best point, and best + 1 would step past its end.
    if (best != hull.end())
        hull.erase(best + 1, hull.end());
    return hull;
}

std::string MainRangeOf(const Manifest& manifest)
{
    // A single ladder sequence makes hull the main range for the whole campaign; sequences without
    // rungs still give all cells, which MeanCells then pools among the other ranges.
    return std::any_of(manifest.sequences.begin(), manifest.sequences.end(), HasRungs) ? "hull" : "all";
}

bool HasColumn(const std::vector<TableColumn>& columns, const std::string& metric, const std::string& column)
{
    return std::find(columns.begin(), columns.end(), TableColumn{metric, column}) != columns.end();
}

bool HasPsnrPlanes(const std::vector<TableColumn>& columns)
{
    return HasColumn(columns, "psnr", "y") && HasColumn(columns, "psnr", "u") && HasColumn(columns, "psnr", "v");
}

namespace {

// Pairs points with their encodes by manifest line, since neither position nor number is kept
// through sorting and the hull. The encode pointers lead into the sequence's own list, so the
// sequence must outlive the result.
std::vector<CurvePoint> PointsOf(const Curve& curve, const CampaignSequence& sequence, std::string& reason)
{
    reason = curve.reason;
    std::vector<CurvePoint> points;
    for (const RdPoint& point : curve.curve.points)
        for (const CampaignEncode& encode : sequence.encodes)
            if (encode.line == point.line)
                points.push_back({point.rate, point.quality, &encode});
    return points;
}

}  // namespace

std::vector<CurvePoint> CurvePoints(const TablePlan& plan, const CampaignSequence& sequence, const std::string& config,
                                    const TableColumn& column, CampaignReports& reports, std::string& reason,
                                    const std::string* rung)
{
    return PointsOf(CurveOf(plan, sequence, config, column, reports, rung), sequence, reason);
}

std::vector<CurvePoint> HullPoints(const TablePlan& plan, const CampaignSequence& sequence, const std::string& config,
                                   const TableColumn& column, CampaignReports& reports, std::string& reason)
{
    return PointsOf(HullOf(CurveOf(plan, sequence, config, column, reports)), sequence, reason);
}

std::vector<std::string> LadderRungs(const CampaignSequence& sequence, const std::string& anchor,
                                     const std::string& config)
{
    std::vector<std::string> rungs;
    for (const CampaignEncode& encode : sequence.encodes)
        if ((encode.config == anchor || encode.config == config) && encode.rung.has_value() &&
            std::find(rungs.begin(), rungs.end(), encode.rung->name) == rungs.end())
            rungs.push_back(encode.rung->name);
    return rungs;
}

std::vector<TableCell> SequenceCells(const TablePlan& plan, CampaignReports& reports)
{
    // The whole range's cells first, then the others', so that a reader of
    // the whole one finds its rows in their order.
    std::vector<TableCell> cells;
    for (const bool ranges : {false, true})
        for (const CampaignSequence& sequence : plan.manifest->sequences)
            for (const std::string& config : plan.tested)
                if (sequence.HasConfig(config))
                    for (const TableColumn& column : plan.columns)
                        AddCells(plan, sequence, config, column, reports, ranges, cells);
    return cells;
}

std::vector<TableCell> MeanCells(const TablePlan& plan, const std::vector<TableCell>& sequenceCells)
{
    std::vector<std::string> everyone;
    std::map<std::string, std::vector<std::string>> byCategory;
    for (const CampaignSequence& sequence : plan.manifest->sequences) {
        everyone.push_back(sequence.name);
        if (!sequence.category.empty())
            byCategory[sequence.category].push_back(sequence.name);
    }
    // The main range first, then the others as the sequences' cells have them.
    std::vector<std::string> ranges = {plan.mainRange};
    // The remaining ranges follow in the order they first appear among the cells.
    for (const TableCell& cell : sequenceCells)
        if (std::find(ranges.begin(), ranges.end(), cell.range) == ranges.end())
            ranges.push_back(cell.range);
    const std::map<std::string, std::vector<std::string>> common = CommonSequences(plan, sequenceCells);
    std::vector<TableCell> means;
    // The whole range's means first, as before the ranges; then its least
    // and greatest; then the other ranges' means, least and greatest.
    for (const std::string& range : ranges) {
        for (const bool pools : {false, true}) {
            // The main range takes two passes, one for the means of all slots and one for their
            // least and greatest. Another range has both done slot by slot in the first pass, and
            // a second would repeat them.
            if (range != plan.mainRange && pools)
                continue;
            for (const std::string& config : plan.tested) {
                for (const TableColumn& column : plan.columns) {
                    for (const BdMethod method : plan.methods) {
                        TableCell slot;
                        slot.config = config;
                        slot.column = column;
                        slot.method = MethodKey(method);
                        slot.range = range;
                        const bool meansToo = !pools;
                        const bool poolsToo = pools || range != plan.mainRange;
                        if (meansToo) {
                            means.push_back(MeanOf(sequenceCells, slot, PoolRowName(Pool::Mean), everyone, ""));
                            const auto set = common.find(column.metric + ":" + column.column + ":" + slot.method + ":" +
                                                         range);
                            TableCell commonMean =
                                MeanOf(sequenceCells, slot, CommonMeanRowName(),
                                       set == common.end() ? std::vector<std::string>() : set->second, "");
                            // PoolOf put the size of the common set here, which would always equal
                            // the count if left. Against the whole set the row tells how many
                            // sequences are common, such as 4 of 6.
                            commonMean.sequences = static_cast<int>(everyone.size());
                            means.push_back(commonMean);
                            // The order is that of the plan, not of the map, which sorts by name.
                            // A category without sequences finds an empty set and gets a row with
                            // a reason.
                            for (const std::string& category : plan.categories)
                                means.push_back(
                                    MeanOf(sequenceCells, slot, PoolRowName(Pool::Mean, category), byCategory[category],
                                           category));
                        }
                        if (!poolsToo)
                            continue;
                        for (const Pool pooled : {Pool::Least, Pool::Greatest}) {
                            means.push_back(PoolOf(sequenceCells, slot, PoolRowName(pooled), everyone, "", pooled));
                            for (const std::string& category : plan.categories)
                                means.push_back(PoolOf(sequenceCells, slot, PoolRowName(pooled, category),
                                                       byCategory[category], category, pooled));
                        }
                    }
                }
            }
        }
    }
    return means;
}
