#include "run/run.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <vector>

#include "cli/options.h"
#include "common/settings.h"
#include "format/frame_format.h"
#include "format/metrics.h"
#include "format/name_pattern.h"
#include "input/frame_list.h"
#include "measure/pair_sse.h"
#include "measure/pair_ssim.h"
#include "output/report.h"
#include "output/result_file.h"
#include "run/measure_position.h"
#include "run/read_ahead.h"
#include "run/run_checks.h"
#include "run/run_sides.h"

namespace {

// What the run writes besides standard output, opened before the first position.
struct RunOutputs {
    FILE* valueLines = stdout;  // null where the report takes standard output
    FILE* resultFile = nullptr;
    FILE* listFile = nullptr;
    RunReport report;
};

RunOutputs OpenRunOutputs(const RunSettings& settings)
{
    // The result file comes first, so a list that cannot be opened leaves it empty.
    RunOutputs outputs;
    outputs.resultFile = OpenResultFile(settings.psnrfile);
    outputs.listFile = OpenFrameList(settings.listfile);
    outputs.report = OpenReport(settings.reportfile);
    if (ReportTakesStandardOutput(outputs.report))
        outputs.valueLines = nullptr;
    return outputs;
}

// The frame numbers of one position; the list, where there is one, gives the
// original's, and a line without a number keeps the one before.
PositionSource PositionFrames(const RunSettings& settings, RunOutputs& outputs, int64_t pos, int64_t recNo,
                              int32_t& listNo)
{
    PositionSource source;
    source.position = pos;
    source.orgFrame = pos;
    source.recFrame = recNo;
    if (outputs.listFile != nullptr) {
        if (!ReadListNumber(outputs.listFile, settings.listfile, listNo) && pos == settings.nStart)
            ErrorExit("No frame number for the first position in list file " + settings.listfile);
        source.orgFrame = listNo;
    }
    return source;
}

void MeasurePositions(const RunSettings& settings, const std::vector<Metric>& metrics, RunSides& sides,
                      RunOutputs& outputs)
{
    BlockBuffers buffers;
    if (!AllocateBlockBuffers(buffers))
        ErrorExit("Malloc error!");
    const bool ssim = HasMetric(metrics, Metric::Ssim);
    SsimRows ssimRows;
    ReadAheadState ahead;
    // 64-bit counters: a run up to nEnd = 2^31 - 1 ends without wrapping.
    const bool toLastFrame = RunsToLastFrame(settings);
    const int64_t lastPosition = toLastFrame ? INT32_MAX : settings.nEnd;
    int64_t recNo = settings.nStartRec;
    int32_t listNo = 0;
    for (int64_t pos = settings.nStart; pos <= lastPosition; ++pos, ++recNo) {
        PositionSource source = PositionFrames(settings, outputs, pos, recNo, listNo);
        FrameResult result;
        FrameFormat format;
        const FrameStatus status = MeasurePosition(sides, source, pos == settings.nEnd, buffers,
                                                   ssim ? &ssimRows : nullptr, result, format);
        // A run to the last frame ends where a side has no more; without a
        // single frame it fails as a run of the first position would.
        if (status.answer == FrameAnswer::NoFrame && toLastFrame && pos > settings.nStart)
            break;
        if (!status.Found())
            ErrorExit(status.message);
        WriteValues(outputs.valueLines, outputs.resultFile, result, metrics);
        AddReportFrame(outputs.report, settings, source, sides.formatted ? &format : nullptr, metrics, result);
        ReadAheadAfter(ahead, pos, lastPosition, result, format.frameBytes, settings, outputs.listFile != nullptr, *sides.org,
                       *sides.rec);
    }
    ReleaseBlockBuffers(buffers);
}

void FinishRunOutputs(const RunSettings& settings, RunOutputs& outputs)
{
    // A full disk must not pass for a complete run: scripts trust the exit status.
    if (outputs.resultFile != nullptr)
        CloseResultFile(outputs.resultFile, settings.psnrfile);
    if (outputs.listFile != nullptr)
        std::fclose(outputs.listFile);
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        ErrorExit("Can't write standard output");
    // Last of all: a report stands for a complete run.
    FinishReport(outputs.report);
}

}  // namespace

void RunSequence(int argc, const char* const argv[])
{
    KeepStandardStreamsOpen();
    RunSettings settings;
    ParseOptions(argc, argv, settings);
    // Patterns, the frame format and the metrics are checked before any file
    // is opened or created.
    const NamePattern orgPattern = CheckedNamePattern(settings.orgfile);
    const NamePattern recPattern = CheckedNamePattern(settings.recfile);
    const std::optional<FrameFormat> givenFormat = CheckedFrameFormat(settings.format);
    CheckOneSideReadsStandardInput(settings);
    const std::vector<Metric> metrics = CheckedMetrics(settings.metrics);
    RunSides sides = OpenRunSides(settings, orgPattern, recPattern, givenFormat);
    CheckRunCanEnd(settings, sides.formatted, orgPattern, recPattern);
    CheckSsimCanMeasure(metrics, sides.formatted, settings, givenFormat);
    RunOutputs outputs = OpenRunOutputs(settings);
    MeasurePositions(settings, metrics, sides, outputs);
    // The sides close first, so that a stream's writer learns of the end
    // before the outputs are flushed.
    sides = RunSides{};
    FinishRunOutputs(settings, outputs);
}
