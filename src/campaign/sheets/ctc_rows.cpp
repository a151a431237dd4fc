/*
 * Turns a campaign's encodes into rows of 34 cells, and the rows into CSV text and a note on their
 * source. GatherCtcRows walks the configs, the anchor's first, and has RowOf build one row per
 * encode from the manifest's fields, the report's JSON and the recorded times. RowOf reads the
 * metrics through one of two readers, by whether the summary holds a ctc part, and raises a flag
 * for the one it used; the two flags then settle the source that CtcSourceNote words. A figure
 * that is not there stays an empty cell all the way into the CSV.
 */
#include "campaign/sheets/ctc_rows.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "bd/rd_points.h"
#include "campaign/files/csv_reader.h"
#include "campaign/table/table_cells.h"
#include "campaign/table/table_times.h"
#include "common/decimal.h"

// RowOf fills its cells by position, so a column moved or added here must move there too, and the
// size is repeated in the header's declaration. The workbook picks each column's number format by
// these names.
const char* const kCtcColumns[34] = {
    "TestCfg",   "EncodeMethod", "CodecName",  "EncodePreset", "Class",         "Name",       "OrigRes",
    "FPS",       "BitDepth",     "CodedRes",   "QP",           "Bitrate(kbps)", "PSNR_Y",     "PSNR_U",
    "PSNR_V",    "SSIM_Y(dB)",   "MS-SSIM_Y(dB)", "VMAF_Y",    "VMAF_Y-NEG",    "PSNR-HVS",   "CIEDE2000",
    "APSNR_Y",   "APSNR_U",      "APSNR_V",    "CAMBI",        "EncT[s]",       "DecT[s]",    "EncInstr",
    "DecInstr",  "EncCycles",    "DecCycles",  "EncMD5",       "PSNR_YUV",      "APSNR_YUV"};

namespace {

// An empty text makes a cell that counts as Empty(), so callers pass missing strings straight
// through.
SheetValue Text(const std::string& text)
{
    return {std::nullopt, text};
}

SheetValue Number(const std::optional<double>& number)
{
    // An infinity or a NaN becomes an empty cell, so that neither reaches the CSV or the workbook
    // as a number.
    if (number.has_value() && !std::isfinite(*number))
        return {};
    return {number, ""};
}

// Three figures weighed, where all three are there.
std::optional<double> WeighedFigures(const PlaneWeights& weights, const std::optional<double>& y,
                                     const std::optional<double>& u, const std::optional<double>& v)
{
    // Weighing only the planes at hand would give a figure that looks comparable with the other
    // rows' and is not.
    if (!y || !u || !v)
        return std::nullopt;
    return Weighed(weights, *y, *u, *v);
}

// The three planes' mean squared errors weighed before the logarithm, from
// their PSNRs of one peak (which cancels out).
std::optional<double> WeighedErrors(const PlaneWeights& weights, const std::optional<double>& y,
                                    const std::optional<double>& u, const std::optional<double>& v)
{
    if (!y || !u || !v)
        return std::nullopt;
    // 40 dB becomes an error of 0.0001 and 30 dB one of 0.001, ten times as much, so a poor plane
    // pulls the result down further than it would in a mean of decibels. The last step turns the
    // weighed error back: 0.0001 gives 40.
    const auto error = [](double psnr) { return std::pow(10.0, -psnr / 10); };
    return -10 * std::log10(Weighed(weights, error(*y), error(*u), error(*v)));
}

// One encode's figures, whichever reader filled them. The arrays run Y, U, V, and a figure left
// unset ends as an empty cell.
struct Metrics {
    std::optional<double> psnr[3], ssim, msssim, vmaf, vmafNeg, psnrHvs, ciede, apsnr[3], cambi;
};

// Reads the ctc part of a summary: the per-frame means, and for APSNR the aggregate. The names cb
// and cr stand at the places of U and V.
Metrics LibraryMetrics(const nlohmann::json& summary)
{
    Metrics m;
    const char* const planes[3] = {"psnr_y", "psnr_cb", "psnr_cr"};
    const char* const aggregates[3] = {"apsnr_y", "apsnr_cb", "apsnr_cr"};
    for (int p = 0; p < 3; ++p) {
        m.psnr[p] = NumberAt(summary, {"ctc", "mean", planes[p]});
        m.apsnr[p] = NumberAt(summary, {"ctc", "aggregate", aggregates[p]});
    }
    m.ssim = NumberAt(summary, {"ctc", "mean", "float_ssim"});
    m.msssim = NumberAt(summary, {"ctc", "mean", "float_ms_ssim"});
    m.vmaf = NumberAt(summary, {"ctc", "mean", "vmaf"});
    m.vmafNeg = NumberAt(summary, {"ctc", "mean", "vmaf_neg"});
    m.psnrHvs = NumberAt(summary, {"ctc", "mean", "psnr_hvs"});
    m.ciede = NumberAt(summary, {"ctc", "mean", "ciede2000"});
    m.cambi = NumberAt(summary, {"ctc", "mean", "cambi"});
    return m;
}

// seqmeter's own, and libvmaf's metrics measured on their own.
Metrics OwnMetrics(const nlohmann::json& summary)
{
    // RowOf also comes here when an encode has no usable report, with a null summary.
    Metrics m;
    const char* const planes[3] = {"y", "u", "v"};
    for (int p = 0; p < 3; ++p) {
        m.psnr[p] = NumberAt(summary, {"psnr", "mean", planes[p]});
        m.apsnr[p] = NumberAt(summary, {"psnr", "global", planes[p]});
    }
    // The SSIM and MS-SSIM columns are headed in dB, hence mean_db here.
    m.ssim = NumberAt(summary, {"ssim", "mean_db", "y"});
    m.msssim = NumberAt(summary, {"msssim", "mean_db", "y"});
    m.vmaf = NumberAt(summary, {"vmaf", "mean"});
    m.vmafNeg = NumberAt(summary, {"vmaf_neg", "mean"});
    m.psnrHvs = NumberAt(summary, {"psnr_hvs", "mean", "all"});
    m.ciede = NumberAt(summary, {"ciede2000", "mean"});
    m.cambi = NumberAt(summary, {"cambi", "mean"});
    return m;
}

std::string Resolution(const nlohmann::json& format)
{
    // Without both sides there is no size to give, and the empty text leaves the cell blank; 1920
    // and 1080 give "1920x1080".
    if (!format.is_object() || !format.contains("width") || !format.contains("height"))
        return "";
    return std::to_string(format["width"].get<int64_t>()) + "x" + std::to_string(format["height"].get<int64_t>());
}

// The point as a number where it is one, else as its text.
SheetValue PointValue(const std::optional<std::string>& point)
{
    if (!point.has_value())
        return {};
    // stod stops at the first character it can't use, so used shows whether the whole text was a
    // number: "32" becomes the number 32, while "32a" stops at 2 of 3 characters and stays text.
    // Text that doesn't start with a number, or one out of range, throws and stays text as well.
    size_t used = 0;
    try {
        const double number = std::stod(*point, &used);
        if (used == point->size())
            return Number(number);
    } catch (const std::exception&) {
    }
    return Text(*point);
}

// Builds one encode's row. With no report, or one whose changed is not empty, the row is still
// made from the manifest's fields and the times, and the report's cells stay blank. Of the two
// flags it only ever sets one to true, so they gather over all rows.
CtcRow RowOf(const CampaignSequence& sequence, const CampaignEncode& encode, const CampaignReport* report,
             const WeightSet& weights, EncodeTimes& times, bool& library, bool& own)
{
    CtcRow row;
    row.config = encode.config;
    // A named null value, because document is a reference and needs something that lives until the
    // row is done.
    const nlohmann::json none;
    const nlohmann::json& document = report != nullptr && report->changed.empty() ? report->document : none;
    const nlohmann::json summary = document.is_object() ? document.value("summary", nlohmann::json()) : none;
    const nlohmann::json format = document.is_object() ? document.value("format", nlohmann::json()) : none;
    const bool ctc = summary.is_object() && summary.contains("ctc");
    // An encode without a summary sets neither flag, so a missing report doesn't turn the source
    // into Mixed.
    if (summary.is_object())
        (ctc ? library : own) = true;
    const Metrics m = ctc ? LibraryMetrics(summary) : OwnMetrics(summary);
    std::string lacking;
    // The conditions' scripts take the bitstream file's size.
    std::optional<double> rate =
        encode.rate.has_value() ? encode.rate : summary.is_object() ? EncodedRateOf(document, lacking) : std::nullopt;
    // A rate given with the encode stands as it is. One from the report gives way to the file
    // size's where that can be had, and is kept otherwise.
    if (!encode.rate.has_value() && rate.has_value())
        rate = FileSizeRateOf(document).value_or(*rate);
    // The encode's own frame rate comes first; the report's is looked up only where that is
    // missing or empty.
    std::string fps = encode.fps.value_or("");
    if (fps.empty() && summary.is_object() && summary.contains("encoded"))
        fps = summary["encoded"].value("rec", nlohmann::json()).value("rate", nlohmann::json()).value("fps", "");
    const EncodeSeconds& seconds = times.Of(encode);
    const std::optional<double> depth =
        format.is_object() && format.contains("bit_depth") ? std::optional<double>(format["bit_depth"].get<double>())
                                                           : std::nullopt;
    // A ladder's encode is coded at its rung's size, measured at its original's.
    std::string coded = Resolution(format);
    // Both sides must be there to replace the measured size. A 1920x1080 original with a rec_width
    // of 960 and a rec_height of 540 gets OrigRes 1920x1080 and CodedRes 960x540.
    if (const std::optional<double> width = NumberAt(summary, {"scale", "rec_width"}),
        height = NumberAt(summary, {"scale", "rec_height"});
        width.has_value() && height.has_value())
        coded = std::to_string(static_cast<int64_t>(*width)) + "x" + std::to_string(static_cast<int64_t>(*height));
    std::string md5;
    if (summary.is_object() && summary.contains("campaign") && summary["campaign"].contains("encode"))
        md5 = summary["campaign"]["encode"].value("md5", "");
    // In the order of kCtcColumns. The four empty cells are the instruction and cycle counts, kept
    // so that EncMD5 and the two weighted figures land under their headings. PSNR_YUV weighs
    // decibels, APSNR_YUV weighs errors.
    row.values = {Text(encode.testcfg), Text(encode.method), Text(encode.config), Text(encode.preset),
                  Text(sequence.category), Text(sequence.name), Text(Resolution(format)), Number(FrameRateValue(fps)),
                  Number(depth), Text(coded), PointValue(encode.point), Number(rate),
                  Number(m.psnr[0]), Number(m.psnr[1]), Number(m.psnr[2]), Number(m.ssim), Number(m.msssim),
                  Number(m.vmaf), Number(m.vmafNeg), Number(m.psnrHvs), Number(m.ciede), Number(m.apsnr[0]),
                  Number(m.apsnr[1]), Number(m.apsnr[2]), Number(m.cambi), Number(seconds.encode),
                  Number(seconds.decode), {}, {}, {}, {}, Text(md5),
                  Number(WeighedFigures(weights.yuv, m.psnr[0], m.psnr[1], m.psnr[2])),
                  Number(WeighedErrors(weights.aggregate, m.apsnr[0], m.apsnr[1], m.apsnr[2]))};
    return row;
}

}  // namespace

CtcRows GatherCtcRows(const Manifest& manifest, const std::string& anchor, const WeightSet& weights,
                      CampaignReports& reports, EncodeTimes& times)
{
    // The anchor leads wherever the manifest lists it: configs B, A, C with anchor A are gathered
    // as A, B, C. An anchor without encodes simply adds no rows.
    std::vector<std::string> configs = {anchor};
    for (const std::string& config : manifest.configs)
        if (config != anchor)
            configs.push_back(config);
    CtcRows gathered;
    gathered.weights = weights;
    bool library = false;
    bool own = false;
    for (const std::string& config : configs)
        for (const CampaignSequence& sequence : manifest.sequences)
            for (const CampaignEncode& encode : sequence.encodes)
                if (encode.config == config)
                    gathered.rows.push_back(RowOf(sequence, encode, reports.Of(sequence, encode), weights, times, library, own));
    // Where no encode had a summary both flags are false, and the source is Own.
    gathered.source = library && own ? CtcSource::Mixed : library ? CtcSource::Library : CtcSource::Own;
    return gathered;
}

namespace {

std::string MetricsNote(CtcSource source)
{
    // Own leaves the switch for the last return, so every path yields a text.
    switch (source) {
    case CtcSource::Library:
        return "Metrics: libvmaf's AOM CTC v7.0 set (seqmeter -m ctc)";
    case CtcSource::Mixed:
        return "Metrics: libvmaf's AOM CTC v7.0 set where the campaign measured -m ctc, seqmeter's own elsewhere";
    case CtcSource::Own:
        break;
    }
    return "Metrics: seqmeter's own (PSNR at the run's peak, APSNR as the global PSNR, SSIM and MS-SSIM as mean_db), "
           "libvmaf's where measured on their own";
}

}  // namespace

std::string CtcSourceNote(const CtcRows& rows)
{
    const WeightSet& weights = rows.weights;
    return MetricsNote(rows.source) +
           "; Bitrate(kbps) from the bitstream file's size x 8 over its seconds, as the conditions' scripts take it; "
           "the Summary's SSIM and MS-SSIM in dB; weights PSNR_YUV " + WeightsText(weights.yuv) + ", wAverage " +
           WeightsText(weights.average) + ", APSNR_YUV " + WeightsText(weights.aggregate);
}

// Joins the header and the rows with plain commas. The column names hold no comma or quote and go
// in as they are; the cells' texts pass through CsvField.
std::string CtcCsv(const CtcRows& rows)
{
    std::string csv;
    for (size_t c = 0; c < std::size(kCtcColumns); ++c)
        csv += std::string(c == 0 ? "" : ",") + kCtcColumns[c];
    csv += "\n";
    for (const CtcRow& row : rows.rows) {
        for (size_t c = 0; c < row.values.size(); ++c) {
            if (c > 0)
                csv += ',';
            const SheetValue& value = row.values[c];
            // A number wins over text. An empty cell still takes its place between the commas, so
            // later values keep their columns.
            csv += value.number.has_value() ? ShortestText(*value.number) : CsvField(value.text);
        }
        csv += '\n';
    }
    return csv;
}
