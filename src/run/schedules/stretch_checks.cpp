#include "run/schedules/stretch_checks.h"

bool EndsWithItsSeam(FrameSource& rec, const EncodedStretch& planned, int64_t framesGiven, int64_t seamFrames)
{
    if (framesGiven != planned.frames)
        return false;
    const int64_t end = planned.firstFrame + planned.frames;
    for (int64_t frame = end; frame < end + seamFrames; ++frame) {
        LocatedFrame located;
        const FrameStatus status = rec.Locate(frame, located);
        // The file ends inside the seam.
        if (status.answer == FrameAnswer::NoFrame)
            return true;
        if (!status.Found() || !rec.Release(located).Found())
            return false;
    }
    return true;
}

bool StretchFormats::Agree(bool haveFirst, const FrameFormat& format, bool fullRange)
{
    if (!haveFirst)
        return true;
    if (seen_ && (!SameFrameFormat(format, format_) || fullRange != fullRange_))
        return false;
    seen_ = true;
    format_ = format;
    fullRange_ = fullRange;
    return true;
}
