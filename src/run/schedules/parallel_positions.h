#ifndef SEQMETER_RUN_SCHEDULES_PARALLEL_POSITIONS_H
#define SEQMETER_RUN_SCHEDULES_PARALLEL_POSITIONS_H

#include <cstdint>
#include <optional>
#include <vector>

#include "common/settings.h"
#include "format/metrics.h"
#include "run/position/run_outputs.h"
#include "run/position/run_sides.h"

// Measures the run's positions on several threads and writes exactly what
// one thread would: the same lines in position order, and at the first
// position that fails, its message after the lines before it.
//
// This thread reads the list, locates every frame in position order and
// reads the streams' frames whole, so that each stream is read in order and
// never past the last frame needed; the measuring threads take located
// positions as they come and read files at their own offsets. Results come
// back to this thread, which writes them in order. A failure is a result
// like any other: it wins only once every position before it is written.
// Frames held in memory stay within a fixed budget of bytes.
//
// The run starts at fromPosition where given (positions before it have been
// written already, and the sides are ready for its frames), else at nStart.
void MeasurePositionsInParallel(const RunSettings& settings, const std::vector<Metric>& metrics, RunSides& sides,
                                RunOutputs& outputs, int threads, std::optional<int64_t> fromPosition = {});

#endif
