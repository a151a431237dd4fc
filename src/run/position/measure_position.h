#ifndef SEQMETER_RUN_POSITION_MEASURE_POSITION_H
#define SEQMETER_RUN_POSITION_MEASURE_POSITION_H

#include <cstdint>

#include "format/frame_format.h"
#include "input/frame_source.h"
#include "measure/frame_result.h"
#include "measure/pair_sse.h"
#include "measure/pair_windows.h"
#include "output/report.h"
#include "run/position/run_sides.h"

// The two frames of one position, once located.
struct LocatedPair {
    LocatedFrame org;
    LocatedFrame rec;
};

// The first half of a position, which the thread that reads the sides in
// order does: locates both frames and checks that they can be compared
// (and, at the run's last position, what follows them). Nothing stays
// located where it fails.
FrameStatus LocatePosition(RunSides& sides, const PositionSource& source, bool lastOfRun, LocatedPair& pair);

// The second half, which any thread may do: measures the located pair,
// reading it through orgSource and recSource (the sides', or frames held in
// memory), and releases it.
FrameStatus MeasureLocatedPosition(const RunSides& sides, FrameSource& orgSource, FrameSource& recSource,
                                   LocatedPair& pair, const BlockBuffers& buffers, WindowBuffers* windows,
                                   WindowMetrics wanted, PositionSource& source, FrameResult& result,
                                   FrameFormat& format);

// Both halves: locates the frames of one position on both sides, checks that they can be
// compared, measures them and releases them. source names the frame numbers
// and is given the files they came from; format is the frames'. At the run's
// last position, what follows each frame is checked too. windows is used
// where wanted asks for SSIM or MS-SSIM. Not found: the message of the first check that
// failed, in the order the checks are made; NoFrame where a side has no such
// frame (the original only without a list).
FrameStatus MeasurePosition(RunSides& sides, PositionSource& source, bool lastOfRun, const BlockBuffers& buffers,
                            WindowBuffers* windows, WindowMetrics wanted, FrameResult& result, FrameFormat& format);

#endif
