/*
 * Builds the JSON report of a run as text and pools its figures on the way. OpenReport comes
 * first; AddReportFrame then runs once per position, writing the header on its first call, one
 * object per frame, and adding the values to the running totals in RunReport. FinishReport turns
 * those totals into the summary and puts the document in place, while AbandonReport drops it.
 * Brackets and commas are matched by hand across functions: Header opens the frames array and
 * FinishReport closes it, so at least one frame has to come between them.
 */
#include "output/report.h"

#include <charconv>
#include <cstdio>
#include <iterator>
#include <nlohmann/json.hpp>

#include "common/decimal.h"
#include "kernels/psnr/psnr.h"

namespace {

// Names of the value line's columns, as the report keys them.
const char* const kYuvColumns[] = {"y", "u", "v", "all"};
const char* const kGrayColumns[] = {"y"};
const char* const kWholeFileColumns[] = {"all"};

// Must agree with ColumnCount, since callers index these names up to that count.
const char* const* ColumnNames(const std::optional<FrameFormat>& format)
{
    if (!format.has_value())
        return kWholeFileColumns;
    return format->planeCount == 1 ? kGrayColumns : kYuvColumns;
}

// A single plane or a file without a format has one column, as a total would only repeat it.
// Otherwise there is one per plane and one for all: three planes give 4, which is as many names as
// kYuvColumns holds.
int ColumnCount(const std::optional<FrameFormat>& format)
{
    return !format.has_value() || format->planeCount == 1 ? 1 : format->planeCount + 1;
}

// Text reaches the document through the JSON library: quotes, backslashes and
// control characters escaped, and bytes that are not UTF-8 replaced by U+FFFD,
// so that the document always parses.
std::string JsonText(const std::string& text)
{
    // The -1 keeps the text on one line, and false leaves valid UTF-8 beyond ASCII unescaped.
    return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Digits are taken from the low end and read back in reverse: 307 is stored as 7, 0, 3. The
// largest 128-bit value has 39 digits, so the buffer holds any value, and the loop runs at least
// once so that zero gives "0". A plain int would fit several overloads equally well, which is why
// callers wrap it in int64_t.
std::string JsonNumber(Uint128 value)
{
    char digits[40];
    int length = 0;
    do {
        digits[length++] = static_cast<char>('0' + static_cast<int>(value % 10));
        value /= 10;
    } while (value != 0);
    return std::string(std::make_reverse_iterator(digits + length), std::make_reverse_iterator(digits));
}

std::string JsonNumber(int64_t value)
{
    if (value >= 0)
        return JsonNumber(Uint128(static_cast<uint64_t>(value)));
    // Negating in unsigned arithmetic also works for the least int64_t, whose magnitude has no
    // signed counterpart: -5 becomes 5, and the least value becomes 2 to the 63rd.
    return std::string("-").append(JsonNumber(Uint128(0 - static_cast<uint64_t>(value))));
}

std::string JsonNumber(double value)
{
    return ShortestText(value);
}

// An option that was not given shows as null, not as an empty string.
std::string JsonTextOrNull(const std::string& text)
{
    return text.empty() ? "null" : JsonText(text);
}

// ,"encoded":{"rec":{"range":..,"rate":{..},"rate_reason":..}} of the sides
// that are encoded files; nothing where none is, so that other reports keep
// their layout. T = F / fps and K = B * 8 / T / 1000.
std::string EncodedSummary(const std::vector<EncodedSide>& sides)
{
    if (sides.empty())
        return "";
    std::string text = ",\"encoded\":{";
    for (size_t i = 0; i < sides.size(); ++i) {
        const EncodedSide& side = sides[i];
        const DecodedFacts& facts = side.facts;
        text += std::string(i == 0 ? "\"" : ",\"") + side.side + "\":{\"range\":" +
                JsonText(facts.fullRange ? "full" : "limited") + ",\"rate\":";
        // Without a full read the byte and frame counts say nothing of the whole file, so the rate
        // is null and the reason takes its place. This branch closes the side's object itself
        // before moving on.
        if (!facts.wholeRead) {
            text += "null,\"rate_reason\":" + JsonText(facts.reason) + "}";
            continue;
        }
        text += "{\"bytes\":" + JsonNumber(facts.bytes) + ",\"frames\":" + JsonNumber(facts.frames) + ",\"fps\":";
        // Both conditions guard the divisions below. When either fails the same keys are still
        // written, as null, so that readers find one layout.
        if (side.fps.has_value() && facts.frames > 0) {
            const double fps = static_cast<double>(side.fps->numerator) / static_cast<double>(side.fps->denominator);
            // A span from the timestamps wins over the one worked out from the frame count. With
            // 250 frames at 25/1 and no span this is 10 seconds, and 1,000,000 bytes then give
            // 1,000,000 * 8 / 10 / 1000 = 800 kbps.
            const double seconds = side.seconds.value_or(static_cast<double>(facts.frames) / fps);
            const double kbps = static_cast<double>(facts.bytes) * 8 / seconds / 1000;
            text += JsonText(std::to_string(side.fps->numerator) + "/" + std::to_string(side.fps->denominator)) +
                    ",\"fps_source\":" + JsonText(side.fpsSource) + ",\"seconds\":" + JsonNumber(seconds) +
                    ",\"kbps\":" + JsonNumber(kbps);
        } else {
            text += "null,\"fps_source\":null,\"seconds\":null,\"kbps\":null";
        }
        // Closes the rate object, then the side's own.
        text += "},\"rate_reason\":null}";
    }
    return text + "}";
}

// {"y":..,"u":..,"v":..,"all":..} of one value per column, or of the first
// count columns (MS-SSIM's luma alone).
template <typename Value>
std::string ByColumn(const RunReport& report, const Value* values, int count = -1)
{
    const char* const* names = ColumnNames(report.format);
    std::string object = "{";
    // A negative count means all columns of the report's format, so report.format has to be set
    // before the first call. A given count must not exceed the number of names.
    for (int i = 0; i < (count < 0 ? ColumnCount(report.format) : count); ++i) {
        object += i == 0 ? "\"" : ",\"";
        object += names[i];
        object += "\":";
        // The type of the values picks the JsonNumber overload, so counts and measured values
        // share this loop.
        object += JsonNumber(values[i]);
    }
    return object + "}";
}

void AddValue(ValueTotals& totals, double value, bool first)
{
    // Totals start at zero, so the first value has to be taken as it is: with values 38 and 40 the
    // minimum would otherwise stay 0.
    totals.min = first || value < totals.min ? value : totals.min;
    totals.max = first || value > totals.max ? value : totals.max;
    totals.sum += value;
}

using MetricTotals = ValueTotals ColumnTotals::*;

// One figure of a metric's first count columns: the mean of the values
// (from their sum), the least or the greatest.
std::string FigureOf(const RunReport& report, MetricTotals metric, int count, double ValueTotals::*figure)
{
    double values[kMaxColumns] = {};
    for (int i = 0; i < count; ++i) {
        const ValueTotals& totals = report.totals[i].*metric;
        // Only the sum is divided by the frame count; min and max are taken as they stand. The
        // member pointer is compared to tell which was asked for.
        values[i] = figure == &ValueTotals::sum ? totals.sum / static_cast<double>(report.frames) : totals.*figure;
    }
    return ByColumn(report, values, count);
}

// {"mean":..,"mean_db":..,"min":..,"max":..} of SSIM's or MS-SSIM's
// columns; mean_db is the mean of the frames' values in decibels.
std::string SummaryOf(const RunReport& report, MetricTotals metric, MetricTotals decibels, int count)
{
    // The least and greatest come from the metric itself; only the mean is also given in decibels.
    return "{\"mean\":" + FigureOf(report, metric, count, &ValueTotals::sum) +
           ",\"mean_db\":" + FigureOf(report, decibels, count, &ValueTotals::sum) +
           ",\"min\":" + FigureOf(report, metric, count, &ValueTotals::min) +
           ",\"max\":" + FigureOf(report, metric, count, &ValueTotals::max) + "}";
}

// Room for any position's digits, which replace as many of the spaces.
constexpr size_t kPositionDigits = DecimalDigitsOf(kLastPossiblePosition);
static_assert(kPositionDigits == 10, "reports of runs to the last frame keep their layout");

// libvmaf's values as it prints them: six decimals.
std::string LibraryNumber(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.6f", value);
    return text;
}

// One libvmaf metric's values as each gives them from their first place: a
// number, or an object by name (PSNR-HVS's columns, Y U V all; the test
// conditions' features).
template <typename Each>
std::string LibraryEntry(Metric metric, int place, Each each)
{
    static const char* const hvsColumns[] = {"y", "u", "v", "all"};
    // Any other metric has a single value and becomes a bare number.
    if (metric != Metric::PsnrHvs && metric != Metric::Ctc)
        return each(place);
    // Values of one metric lie side by side: from place p, PSNR-HVS reads p to p + 3, in the order
    // of the names.
    const int count = metric == Metric::Ctc ? kCtcFeatureCount : 4;
    std::string text;
    for (int i = 0; i < count; ++i)
        text += std::string(i == 0 ? "{\"" : ",\"") + (metric == Metric::Ctc ? kCtcFeatures[i] : hvsColumns[i]) +
                "\":" + each(place + i);
    return text + "}";
}

// Each libvmaf metric of the run under its name, as entry gives it.
template <typename Entry>
std::string ByLibraryMetric(const RunReport& report, Entry entry)
{
    // Each entry brings its own leading comma, so the result can only follow another member of an
    // object. A run without libvmaf metrics adds nothing.
    std::string text;
    for (const Metric metric : report.metrics)
        if (IsLibraryMetric(metric))
            text += std::string(",\"") + MetricName(metric) + "\":" + entry(metric, LibraryValueOf(metric));
    return text;
}

std::string LibraryValues(const RunReport& report, const double* library)
{
    return ByLibraryMetric(report, [library](Metric metric, int place) {
        return LibraryEntry(metric, place, [library](int at) { return LibraryNumber(library[at]); });
    });
}

// Pooled as libvmaf pools: the mean, the harmonic mean of value + 1 less
// one, the least and the greatest; PSNR-HVS's by column under each, as
// PSNR's are; and what libvmaf sums over the run, as it gives it.
std::string LibrarySummary(const RunReport& report)
{
    const double frames = static_cast<double>(report.frames);
    const char* const figures[] = {"mean", "harmonic_mean", "min", "max"};
    return ByLibraryMetric(report, [&](Metric metric, int place) {
        std::string text;
        // Figures are the outer level and columns the inner one, so a metric with several values
        // gets an object under each figure. The first figure opens the brace that the return
        // closes.
        for (int which = 0; which < 4; ++which)
            text += std::string(which == 0 ? "{\"" : ",\"") + figures[which] + "\":" +
                    LibraryEntry(metric, place, [&](int at) {
                        // The harmonic mean of values 0 and 1: inverseSum is 1 + 0.5 = 1.5, and 2
                        // / 1.5 - 1 gives 0.333333. Adding one keeps a value of zero from dividing
                        // by zero.
                        const LibraryTotals& totals = report.library[at];
                        return LibraryNumber(which == 0   ? totals.sum / frames
                                             : which == 1 ? frames / totals.inverseSum - 1.0
                                             : which == 2 ? totals.min
                                                          : totals.max);
                    });
        // The aggregates sit beside the four figures in the same object, hence the leading comma.
        if (metric == Metric::Ctc) {
            text += ",\"aggregate\":{";
            for (size_t i = 0; i < report.libraryAggregates.size(); ++i)
                text += std::string(i == 0 ? "\"" : ",\"") + report.libraryAggregates[i].first +
                        "\":" + LibraryNumber(report.libraryAggregates[i].second);
            text += "}";
        }
        return text + "}";
    });
}

// Needs report.format and report.metrics, which are known only once the first frame has been
// measured. The text ends inside the open frames array.
std::string Header(const RunReport& report, const RunSettings& settings)
{
    std::string header = std::string("{\"version\":") + JsonText(SEQMETER_VERSION) + ",\"columns\":[";
    const char* const* names = ColumnNames(report.format);
    for (int i = 0; i < ColumnCount(report.format); ++i) {
        header += i == 0 ? "\"" : ",\"";
        header += names[i];
        header += "\"";
    }
    header += "],\"metrics\":[";
    for (size_t i = 0; i < report.metrics.size(); ++i) {
        header += i == 0 ? "\"" : ",\"";
        header += MetricName(report.metrics[i]);
        header += "\"";
    }
    header += "],\"format\":";
    if (report.format.has_value()) {
        const FrameFormat& format = *report.format;
        header += std::string("{\"width\":") + JsonNumber(format.width) + ",\"height\":" + JsonNumber(format.height) +
                  ",\"pixel_format\":" + JsonText(PixelFormatName(format)) +
                  ",\"bit_depth\":" + JsonNumber(int64_t{format.bitDepth}) + "}";
    } else {
        header += "null";
    }
    // For a run to the last frame nEnd is written as ten spaces. JSON allows spaces around a
    // value, so a shorter number filled in later still parses: 299 leaves seven of them behind it.
    header += std::string(",\"settings\":{\"nStart\":") + JsonNumber(int64_t{settings.nStart}) +
              ",\"nEnd\":" +
              (RunsToLastFrame(settings) ? std::string(kPositionDigits, ' ') : JsonNumber(int64_t{settings.nEnd})) +
              ",\"nStartRec\":" + JsonNumber(int64_t{settings.nStartRec}) +
              ",\"orgfile\":" + JsonText(settings.orgfile) + ",\"recfile\":" + JsonText(settings.recfile) +
              ",\"psnrfile\":" + JsonTextOrNull(settings.psnrfile) +
              ",\"listfile\":" + JsonTextOrNull(settings.listfile) +
              // Only where -p is given, so that other reports keep their layout.
              (settings.peak.has_value() ? ",\"peak\":" + JsonText(*settings.peak) : std::string()) +
              report.librarySettings + "},\"frames\":[\n";
    return header;
}

// The last position measured takes the room the header left for nEnd.
bool FillInEnd(RunReport& report)
{
    // Overwrites the spaces without moving anything after them, so the number must not be longer
    // than kPositionDigits. This needs a body that can seek, which holds even for standard output
    // and FIFOs, as their document waits in a scratch file. The position goes back to the end
    // afterwards.
    const std::string digits = JsonNumber(report.lastPosition);
    return std::fseek(report.body, report.nEndOffset, SEEK_SET) == 0 && std::fputs(digits.c_str(), report.body) >= 0 &&
           std::fseek(report.body, 0, SEEK_END) == 0;
}

}  // namespace

RunReport OpenReport(const std::string& reportfile)
{
    RunReport report;
    report.name = reportfile;
    // The body stays null here, and with the empty name that turns the later calls on this report
    // into no-ops.
    if (reportfile.empty())
        return report;
    if (!OpenDocumentFile(reportfile, report.document))
        ErrorExit("Can't write file " + reportfile);
    // A second pointer to a stream that the document closes; it must be cleared whenever the
    // document is finished or abandoned.
    report.body = report.document.body;
    return report;
}

bool ReportTakesStandardOutput(const RunReport& report)
{
    // False again once the document has been finished or abandoned, since its body is null by
    // then.
    return !report.name.empty() && TakesStandardOutput(report.document);
}

void AddReportFrame(RunReport& report, const RunSettings& settings, const PositionSource& source,
                    const FrameFormat* format, const std::vector<Metric>& metrics, const FrameResult& result)
{
    if (report.body == nullptr)
        return;
    // The first frame settles the format, the metrics and the MS-SSIM column count for the whole
    // report. Later calls do not look at their format and metrics arguments, so these must not
    // change within a run.
    if (report.frames == 0) {
        // With no format given the report keeps the single column "all".
        if (format != nullptr)
            report.format = *format;
        report.metrics = metrics;
        report.ssim = HasMetric(metrics, Metric::Ssim);
        report.msssim = HasMetric(metrics, Metric::Msssim);
        report.msssimColumns = result.msssimColumnCount;
        const std::string header = Header(report, settings);
        // The header is the first text in the body, so an index into it is also a file offset; 7
        // is the length of the key with its quotes and colon. Quotes within names are escaped, so
        // the search can only hit the key itself.
        if (RunsToLastFrame(settings))
            report.nEndOffset = static_cast<long>(header.find("\"nEnd\":") + 7);
        std::fputs(header.c_str(), report.body);
    }
    // FillInEnd later writes this position as nEnd.
    report.lastPosition = source.position;
    report.lastOrgFrame = source.orgFrame;
    report.lastRecFrame = source.recFrame;
    // The separator goes before each frame except the first, so the array can be closed at any
    // point without a trailing comma.
    const std::string frame = std::string(report.frames == 0 ? "{" : ",\n{") +
                              "\"position\":" + JsonNumber(source.position) +
                              ",\"org_frame\":" + JsonNumber(source.orgFrame) +
                              ",\"rec_frame\":" + JsonNumber(source.recFrame) +
                              ",\"org_file\":" + JsonText(source.orgFile) + ",\"rec_file\":" + JsonText(source.recFile) +
                              ",\"samples\":" + ByColumn(report, result.samples) +
                              ",\"sse\":" + ByColumn(report, result.sse) + ",\"psnr\":" + ByColumn(report, result.psnr) +
                              (report.ssim ? ",\"ssim\":" + ByColumn(report, result.ssim) : std::string()) +
                              (report.msssim ? ",\"msssim\":" + ByColumn(report, result.msssim, report.msssimColumns)
                                             : std::string()) +
                              LibraryValues(report, result.library) + "}";
    // The result is not looked at here: a failed write leaves the stream's error indicator set
    // until the document is finished.
    std::fputs(frame.c_str(), report.body);

    // Taken before the count goes up at the end; both loops below need it to start their minimum
    // and maximum.
    const bool first = report.frames == 0;
    // SSIM and MS-SSIM are totalled whether or not the run asked for them; the flags in the report
    // decide what the summary shows.
    for (int i = 0; i < result.columnCount; ++i) {
        ColumnTotals& totals = report.totals[i];
        AddValue(totals.psnr, result.psnr[i], first);
        AddValue(totals.ssim, result.ssim[i], first);
        AddValue(totals.msssim, result.msssim[i], first);
        AddValue(totals.ssimDb, SimilarityDecibels(result.ssim[i]), first);
        AddValue(totals.msssimDb, SimilarityDecibels(result.msssim[i]), first);
        // Summed as 128-bit integers, so the global PSNR does not depend on rounding along the
        // way.
        totals.sse += result.sse[i];
        totals.samples += static_cast<uint64_t>(result.samples[i]);
    }
    // Covers every place, also those of metrics the run did not ask for, which LibrarySummary
    // skips.
    for (int i = 0; i < kLibraryValues; ++i) {
        LibraryTotals& totals = report.library[i];
        const double value = result.library[i];
        totals.sum += value;
        totals.inverseSum += 1.0 / (1.0 + value);
        totals.min = first || value < totals.min ? value : totals.min;
        totals.max = first || value > totals.max ? value : totals.max;
    }
    ++report.frames;
}

void FinishReport(RunReport& report)
{
    if (report.name.empty())
        return;
    {
        const int64_t peak = report.format.has_value() ? PsnrPeak(*report.format, report.peakRule) : 255;
        double global[kMaxColumns];
        // Global PSNR comes from the error and samples of the whole run, unlike the mean of the
        // frames' PSNRs: frames with errors 100 and 300 over 1000 samples each go in as 400 over
        // 2000.
        for (int i = 0; i < ColumnCount(report.format); ++i)
            global[i] = PsnrFromTotals(report.totals[i].sse, report.totals[i].samples, peak);
        const int all = ColumnCount(report.format);
        // Null says that a side cannot tell, which differs from 0, a side with nothing left.
        const auto left = [](const std::optional<int64_t>& frames) {
            return frames.has_value() ? JsonNumber(*frames) : std::string("null");
        };
        // Starts by closing the frames array that the header opened.
        std::string summary = std::string("\n],\"summary\":{\"frames\":") + JsonNumber(report.frames) +
                              ",\"frames_left\":{\"org\":" + left(report.orgFramesLeft) +
                              ",\"rec\":" + left(report.recFramesLeft) + "}" +
                              ",\"psnr\":{\"mean\":" + FigureOf(report, &ColumnTotals::psnr, all, &ValueTotals::sum) +
                              ",\"global\":" + ByColumn(report, global) +
                              ",\"min\":" + FigureOf(report, &ColumnTotals::psnr, all, &ValueTotals::min) +
                              ",\"max\":" + FigureOf(report, &ColumnTotals::psnr, all, &ValueTotals::max) + "}";
        // This and the pieces after it are either empty or begin with their own comma, so each can
        // be appended without knowing what came before.
        summary += EncodedSummary(report.encoded);
        summary += report.scaleSummary;
        summary += report.summaryExtra;
        if (report.ssim)
            summary += ",\"ssim\":" + SummaryOf(report, &ColumnTotals::ssim, &ColumnTotals::ssimDb, all);
        if (report.msssim)
            summary +=
                ",\"msssim\":" + SummaryOf(report, &ColumnTotals::msssim, &ColumnTotals::msssimDb, report.msssimColumns);
        summary += LibrarySummary(report);
        // Closes the summary and then the document.
        summary += "}}\n";
        std::fputs(summary.c_str(), report.body);
    }
    // Nothing is in place yet: an error leaves no report behind.
    if (report.nEndOffset >= 0 && !FillInEnd(report))
        ErrorExit("Can't write file " + report.name);
    // Cleared first because the stream is closed below whether or not that succeeds; a later
    // AddReportFrame then returns at once.
    report.body = nullptr;
    if (!FinishDocumentFile(report.document))
        ErrorExit("Can't write file " + report.name);
}

void AbandonReport(RunReport& report)
{
    if (report.name.empty())
        return;
    AbandonDocumentFile(report.document);
    // The stream behind this pointer has just been closed.
    report.body = nullptr;
}
