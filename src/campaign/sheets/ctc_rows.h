#ifndef SEQMETER_CAMPAIGN_SHEETS_CTC_ROWS_H
#define SEQMETER_CAMPAIGN_SHEETS_CTC_ROWS_H

#include <optional>
#include <string>
#include <vector>

#include "campaign/measure/campaign_reports.h"
#include "campaign/files/manifest.h"
#include "campaign/table/table_times.h"

// The per-encode rows the AOM common test conditions exchange (the CSV
// that feeds their workbook), in their column order, from a campaign's
// manifest, reports and encoding records.

// One cell: a number, a text, or nothing (a value not measured is never 0).
struct SheetValue {
    std::optional<double> number;
    std::string text;

    bool Empty() const { return !number.has_value() && text.empty(); }
};

struct CtcRow {
    std::string config;
    std::vector<SheetValue> values;  // one per kCtcColumns
};

extern const char* const kCtcColumns[34];

// Which metrics the rows hold: libvmaf's ctc set (reports of -m ctc),
// seqmeter's own, or some of each.
enum class CtcSource { Library, Own, Mixed };

struct CtcRows {
    std::vector<CtcRow> rows;  // by config (the anchor's first), then the manifest's order
    CtcSource source = CtcSource::Own;
    WeightSet weights;  // of PSNR_YUV, wAverage and APSNR_YUV
};

CtcRows GatherCtcRows(const Manifest& manifest, const std::string& anchor, const WeightSet& weights,
                      CampaignReports& reports, EncodeTimes& times);

// What the sheet's first cell says of its numbers.
std::string CtcSourceNote(const CtcRows& rows);

// OUT/ctc.csv: the header, then each row; numbers in their shortest exact
// form.
std::string CtcCsv(const CtcRows& rows);

#endif
