#ifndef SEQMETER_RUN_MEASURE_POSITION_H
#define SEQMETER_RUN_MEASURE_POSITION_H

#include <cstdint>

#include "format/frame_format.h"
#include "input/frame_source.h"
#include "measure/frame_result.h"
#include "measure/pair_sse.h"
#include "measure/pair_ssim.h"
#include "output/report.h"
#include "run/run_sides.h"

// Locates the frames of one position on both sides, checks that they can be
// compared, measures them and releases them. source names the frame numbers
// and is given the files they came from; format is the frames'. At the run's
// last position, what follows each frame is checked too. ssimRows is null
// unless SSIM is measured. Not found: the message of the first check that
// failed, in the order the checks are made; NoFrame where a side has no such
// frame (the original only without a list).
FrameStatus MeasurePosition(RunSides& sides, PositionSource& source, bool lastOfRun, const BlockBuffers& buffers,
                            SsimRows* ssimRows, FrameResult& result, FrameFormat& format);

#endif
