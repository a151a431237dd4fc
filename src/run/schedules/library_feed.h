#ifndef SEQMETER_RUN_SCHEDULES_LIBRARY_FEED_H
#define SEQMETER_RUN_SCHEDULES_LIBRARY_FEED_H

#include <memory>
#include <string>
#include <vector>

#include "common/settings.h"
#include "format/frame_format.h"
#include "format/metrics.h"
#include "measure/frame_result.h"
#include "measure/pair_sse.h"
#include "measure/pair_windows.h"
#include "output/report.h"
#include "run/schedules/held_frame.h"
#include "run/position/run_sides.h"
#include "vmaf/library_meter.h"

// One position measured by seqmeter and given to libvmaf: its frames and
// what came of them.
struct Measured {
    PositionSource source;
    FrameStatus status;
    FrameResult result;
    FrameFormat format;
};

// What one thread measures with: seqmeter's scratch memory, the frames of
// the position in hand, and the libvmaf context they go to, made at the
// first pair for its format.
struct Measuring {
    BlockBuffers buffers;
    WindowBuffers windows;
    WindowMetrics wanted;
    HeldFrame org;
    HeldFrame rec;
    std::unique_ptr<LibraryContext> context;
    unsigned fed = 0;

    explicit Measuring(const std::vector<Metric>& metrics);
    ~Measuring();
    Measuring(const Measuring&) = delete;
    Measuring& operator=(const Measuring&) = delete;
};

// Locates a position's frames, reads them whole and measures them, where
// measure, as seqmeter does; a position only read is a neighbour of a
// stretch, given to its context alone.
FrameStatus TakePosition(RunSides& sides, const RunSettings& settings, bool measure, Measuring& measuring,
                         Measured& position);
// The same into frames held elsewhere, measuring's scratch memory alone used.
FrameStatus TakePosition(RunSides& sides, const RunSettings& settings, bool measure, Measuring& measuring,
                         HeldFrame& org, HeldFrame& rec, Measured& position);

// Gives the frames in hand to the context, on threads of libvmaf's own (0:
// this one); refused where libvmaf does not take their format.
FrameStatus Feed(LibraryMeter& meter, const Measured& position, unsigned threads, Measuring& measuring);
FrameStatus Feed(LibraryMeter& meter, const Measured& position, unsigned threads, Measuring& measuring,
                 const HeldFrame& org, const HeldFrame& rec);

// Flushes the context and puts libvmaf's values into each measured
// position's result, the positions being the context's pairs from first on.
FrameStatus TakeValues(Measuring& measuring, std::vector<Measured>& positions, unsigned first);

#endif
