#ifndef SEQMETER_RUN_SCHEDULES_STRETCH_CHECKS_H
#define SEQMETER_RUN_SCHEDULES_STRETCH_CHECKS_H

#include <cstdint>
#include <memory>
#include <string>

#include "decode/encoded_stretches.h"
#include "format/frame_format.h"
#include "input/frame_source.h"

// What every run over an encoded file's stretches checks before it takes a
// stretch's frames as one decoder's.

// Whether stretch index is decoded for a run whose last frame is
// lastFrame: those up to the one after that frame's, since damage there
// could stop one decoder before it outputs the last.
bool StretchNeeded(EncodedStretches& stretches, size_t index, int64_t lastFrame);

// One decoder through the whole file, its frames from first to the one
// before frame decoded and let go: the decoder as one through the file
// stands there. A failure on the way is the status.
FrameStatus OneDecoderBefore(const std::string& name, int64_t first, int64_t frame,
                             std::unique_ptr<FrameSource>& decoder);

// A stretch before the last ends with the frames its packets foretold
// (framesGiven of them), then gives those of its seam with the next; false
// where it does not, or where one of them fails.
bool EndsWithItsSeam(FrameSource& rec, const EncodedStretch& planned, int64_t framesGiven, int64_t seamFrames);

// Frames of one file share a format: a stretch whose first frame changes it
// is told by one decoder, at its frame. Asked of each stretch in order.
class StretchFormats {
public:
    // False where a stretch's first frame, if it has one, differs from the
    // stretches' before it.
    bool Agree(bool haveFirst, const FrameFormat& format, bool fullRange);

private:
    bool seen_ = false;
    FrameFormat format_;
    bool fullRange_ = false;
};

#endif
