#ifndef SEQMETER_RUN_SCHEDULES_STRETCH_POSITIONS_H
#define SEQMETER_RUN_SCHEDULES_STRETCH_POSITIONS_H

#include <optional>
#include <vector>

#include "common/settings.h"
#include "format/frame_format.h"
#include "format/metrics.h"
#include "format/name_pattern.h"
#include "run/position/run_outputs.h"
#include "run/position/run_sides.h"

// A run whose reconstruction is an encoded file and whose original is read
// at random (a sequence or frame files, not a stream, not a list): the file
// is cut into stretches where its bitstream lets a fresh one-thread decoder
// start, and up to threads stretches are decoded and measured at once, each
// against the original's frames of its own positions, their results written
// in order. Every line, report and failure is what one decoder through the
// whole file gives: a stretch that fails, gives another count of frames
// than its packets foretell, or whose first frames differ from those the
// decoder of the stretch before it gives past its end sends the run back,
// from the start of the stretch before it, to that one decoder. False, with nothing done, where
// the file has no place to cut.
bool MeasurePositionsInStretches(const RunSettings& settings, const std::vector<Metric>& metrics, RunSides& sides,
                                 RunOutputs& outputs, int threads, const NamePattern& orgPattern,
                                 const std::optional<FrameFormat>& givenFormat);

#endif
