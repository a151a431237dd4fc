/*
 * Opens the run's result file, frame list and report, gives each position its frame numbers, and
 * writes out what was measured there. OpenRunOutputs comes first; then, for each position,
 * PositionFrames and, once the frames are measured, WritePosition; FinishRunOutputs comes last.
 * RunOutputs carries the open files and the report from one call to the next.
 */
#include "run/position/run_outputs.h"

#include "input/frame_list.h"
#include "output/result_file.h"

RunOutputs OpenRunOutputs(const RunSettings& settings)
{
    RunOutputs outputs;
    outputs.resultFile = OpenResultFile(settings.psnrfile);
    outputs.listFile = OpenFrameList(settings.listfile);
    outputs.report = OpenReport(settings.reportfile);
    if (ReportTakesStandardOutput(outputs.report))
        outputs.valueLines = nullptr;
    return outputs;
}

int64_t LastPosition(const RunSettings& settings)
{
    return RunsToLastFrame(settings) ? kLastPossiblePosition : settings.nEnd;
}

std::string PositionFrames(const RunSettings& settings, RunOutputs& outputs, int64_t pos, int64_t recNo,
                           int32_t& listNo, PositionSource& source)
{
    source = PositionSource{};
    source.position = pos;
    source.orgFrame = pos;
    source.recFrame = recNo;
    if (outputs.listFile != nullptr) {
        // Only the first position has no earlier number to fall back on, so only there is a failed
        // read an error; later positions use what listNo, kept by the caller between calls, still
        // holds.
        if (!ReadListNumber(outputs.listFile, settings.listfile, listNo) && pos == settings.nStart)
            return "No frame number for the first position in list file " + settings.listfile;
        source.orgFrame = listNo;
    }
    return "";
}

void WritePosition(RunOutputs& outputs, const RunSettings& settings, const std::vector<Metric>& metrics,
                   const PositionSource& source, const FrameFormat* format, const FrameResult& result)
{
    WriteValues(outputs.valueLines, outputs.resultFile, result, metrics);
    AddReportFrame(outputs.report, settings, source, format, metrics, result);
}

// With nStart 3, a missing frame 3 fails the run, while a missing frame 4 ends it normally after
// one measured position.
bool EndsRunToLastFrame(const RunSettings& settings, int64_t pos, const FrameStatus& status)
{
    // Without a single frame the run fails as a run of the first position would.
    return status.answer == FrameAnswer::NoFrame && RunsToLastFrame(settings) && pos > settings.nStart;
}

void FinishRunOutputs(const RunSettings& settings, RunOutputs& outputs)
{
    // A full disk must not pass for a complete run: scripts trust the exit status.
    if (outputs.resultFile != nullptr)
        CloseResultFile(outputs.resultFile, settings.psnrfile);
    if (outputs.listFile != nullptr)
        std::fclose(outputs.listFile);
    // Value lines may still sit in stdio's buffer: fflush brings out an error in writing those,
    // ferror one left by an earlier write.
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        ErrorExit("Can't write standard output");
    FinishReport(outputs.report);
}
