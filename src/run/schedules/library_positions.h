#ifndef SEQMETER_RUN_SCHEDULES_LIBRARY_POSITIONS_H
#define SEQMETER_RUN_SCHEDULES_LIBRARY_POSITIONS_H

#include <optional>
#include <vector>

#include "common/settings.h"
#include "format/frame_format.h"
#include "format/metrics.h"
#include "format/name_pattern.h"
#include "run/position/run_outputs.h"
#include "run/position/run_sides.h"
#include "vmaf/library_meter.h"

// A run that asks for libvmaf's metrics beside seqmeter's own. Each
// position's frames are read whole, measured by seqmeter and given to a
// libvmaf context in the run's order; a position's line is written once its
// context is flushed (libvmaf gives some values only then), so the lines
// come a stretch at a time.
//
// One context takes every position in order, on threads of libvmaf's own.
// Where seqmeter's MS-SSIM is asked for too, both sides are read at
// random (sequence files, frame files; no list) and the metrics' reach is
// known, the positions are instead cut into stretches of 16 to 64, measured
// at once on up to threads threads, each by a context of its own that is
// also given the frames around the stretch that its metrics reach: each
// stretch's values are those of one context through the whole run. Either way the first position that fails ends the run after
// the lines before it, whose values are those of libvmaf given the frames
// up to it.
void MeasureWithLibrary(const RunSettings& settings, const std::vector<Metric>& metrics, RunSides& sides,
                        RunOutputs& outputs, int threads, LibraryMeter& meter, const NamePattern& orgPattern,
                        const NamePattern& recPattern, const std::optional<FrameFormat>& givenFormat);

#endif
