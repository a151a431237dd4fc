#ifndef SEQMETER_RUN_POSITION_RUN_OUTPUTS_H
#define SEQMETER_RUN_POSITION_RUN_OUTPUTS_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "common/settings.h"
#include "format/frame_format.h"
#include "format/metrics.h"
#include "input/frame_source.h"
#include "measure/frame_result.h"
#include "output/report.h"

// What the run writes, and the list it reads, opened before the first
// position and written by one thread, in position order.
struct RunOutputs {
    FILE* valueLines = stdout;  // null where the report takes standard output
    FILE* resultFile = nullptr;
    FILE* listFile = nullptr;
    RunReport report;
};

// The result file first, so that a list that cannot be opened leaves it
// empty; then the list and the report.
RunOutputs OpenRunOutputs(const RunSettings& settings);

// The run's positions: nStart up to nEnd, or up to kLastPossiblePosition
// where the run goes to the last frame. 64 bits, so that a run up to
// nEnd = 2^31 - 1 ends without wrapping.
int64_t LastPosition(const RunSettings& settings);

// The frame numbers of position pos: the list, where there is one, gives the
// original's, and a line without a number keeps the one before. Empty
// where the run must end there, or the error line's text.
std::string PositionFrames(const RunSettings& settings, RunOutputs& outputs, int64_t pos, int64_t recNo,
                           int32_t& listNo, PositionSource& source);

// One measured position's value line, result-file line and report frame.
void WritePosition(RunOutputs& outputs, const RunSettings& settings, const std::vector<Metric>& metrics,
                   const PositionSource& source, const FrameFormat* format, const FrameResult& result);

// True where a position that was not measured ends a run to the last frame
// rather than failing it: a side has no such frame, past the first position.
bool EndsRunToLastFrame(const RunSettings& settings, int64_t pos, const FrameStatus& status);

// Closes the result file and the list, checks standard output and puts the
// report in place, last of all, as it stands for a complete run.
void FinishRunOutputs(const RunSettings& settings, RunOutputs& outputs);

#endif
