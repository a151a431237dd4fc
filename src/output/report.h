#ifndef SEQMETER_OUTPUT_REPORT_H
#define SEQMETER_OUTPUT_REPORT_H

#include <cstdint>
#include <optional>
#include <string>

#include "common/settings.h"
#include "common/wide_int.h"
#include "format/frame_format.h"
#include "format/metrics.h"
#include "input/frame_source.h"
#include "measure/frame_result.h"
#include "output/document_file.h"

// Where the frames of one position came from, as the report names them.
struct PositionSource {
    int64_t position = 0;
    int64_t orgFrame = 0;
    int64_t recFrame = 0;
    std::string orgFile;
    std::string recFile;
};

// The sum, least and greatest of one column's values over the run.
struct ValueTotals {
    double sum = 0;
    double min = 0;
    double max = 0;
};

// Running totals of one column over the run, for the summary.
struct ColumnTotals {
    ValueTotals psnr;
    ValueTotals ssim;
    ValueTotals msssim;
    ValueTotals ssimDb;    // the same values in decibels
    ValueTotals msssimDb;
    Uint128 sse = 0;
    Uint128 samples = 0;
};

// Running totals of one of libvmaf's values, pooled as libvmaf pools them.
struct LibraryTotals {
    double sum = 0;
    double inverseSum = 0;  // of 1 / (1 + value), for the harmonic mean
    double min = 0;
    double max = 0;
};

// What the summary tells of a side that is an encoded file: the range of
// its frames, and its rate where the run read it whole.
struct EncodedSide {
    const char* side = "rec";  // "org" or "rec"
    DecodedFacts facts;
    std::optional<FrameRate> fps;
    const char* fpsSource = nullptr;  // "option", "timestamps", "container" or "original"; null without fps
    std::optional<double> seconds;    // the timestamps' span; else frames / fps
};

// The JSON report of a run (-j). Frames are written as they come, so its
// memory does not grow with the run; the document takes the report's name,
// or reaches standard output or the stream the name leads to, only once the
// run is complete.
struct RunReport {
    std::string name;  // empty: no report
    DocumentFile document;
    FILE* body = nullptr;  // where frames are written: the document's
    int64_t frames = 0;
    int64_t lastPosition = 0;
    int64_t lastOrgFrame = 0;  // the frames of the last position measured
    int64_t lastRecFrame = 0;
    // Each side's frames after its last one measured, where the side can
    // tell: what a run left unmeasured.
    std::optional<int64_t> orgFramesLeft;
    std::optional<int64_t> recFramesLeft;
    // A run to the last frame learns its nEnd only at the end: the header
    // leaves room for it at this offset, filled in then. -1: no room left.
    long nEndOffset = -1;
    std::optional<FrameFormat> format;  // of the first frame; none without -f or .y4m
    std::vector<Metric> metrics;        // in the value line's order
    bool ssim = false;                  // frames carry SSIM too
    bool msssim = false;                // and MS-SSIM
    int msssimColumns = 0;              // the columns MS-SSIM measures
    ColumnTotals totals[kMaxColumns];
    std::vector<EncodedSide> encoded;  // the summary's "encoded", where any side is
    PeakRule peakRule = PeakRule::Max;  // PSNR's peak, for the global PSNR
    // Keys a program of the family adds to the summary, as ,"key":value
    // JSON text (a campaign's record of its inputs); empty for seqmeter.
    std::string summaryExtra;
    // Where the reconstruction was scaled (-Z): ,"scale":{...}, before summaryExtra.
    std::string scaleSummary;
    // Where libvmaf measures: its version and model, as ,"vmaf":{...} of
    // the settings, and its values' totals.
    std::string librarySettings;
    LibraryTotals library[kLibraryValues];
    // What libvmaf summed over the run (the test conditions' APSNR), by name.
    std::vector<std::pair<std::string, double>> libraryAggregates;
};

// Starts the report named by reportfile; nothing when it is empty. Ends the
// run with "Can't write file <name>" where the name leads to no place a
// report can be (a folder, a missing folder) or none can be created there,
// so that no position is measured for a report that cannot be had.
RunReport OpenReport(const std::string& reportfile);

// True when the report goes to standard output, which then holds it alone.
bool ReportTakesStandardOutput(const RunReport& report);

// Adds one position. format is null for frames without a format; metrics are
// those the value lines print.
void AddReportFrame(RunReport& report, const RunSettings& settings, const PositionSource& source,
                    const FrameFormat* format, const std::vector<Metric>& metrics, const FrameResult& result);

// True when the run writes a report.
inline bool WantsReport(const RunReport& report)
{
    return !report.name.empty();
}

// Writes the summary and puts the report in place. Ends the run with "Can't
// write file <name>" when it could not be written.
void FinishReport(RunReport& report);

// Drops a report whose run failed: an old one stays as it was.
void AbandonReport(RunReport& report);

#endif
