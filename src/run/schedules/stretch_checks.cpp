/*
 * Decides whether frames decoded stretch by stretch can stand for those of one decoder, and brings
 * a single decoder up to a given frame for when they cannot.
 */
#include "run/schedules/stretch_checks.h"

#include "decode/encoded_source.h"

bool StretchNeeded(EncodedStretches& stretches, size_t index, int64_t lastFrame)
{
    // With stretches starting at frames 0, 50 and 100 and lastFrame 60, index 2 is needed because
    // stretch 1 starts at 50; with lastFrame 40 it is not.
    return stretches.Has(index) && (index == 0 || stretches.FirstFrame(index - 1) <= lastFrame);
}

FrameStatus OneDecoderBefore(const std::string& name, int64_t first, int64_t frame,
                             std::unique_ptr<FrameSource>& decoder)
{
    const FrameStatus opened = OpenEncodedSource(name, 1, false, decoder);
    if (!opened.Found())
        return opened;
    LocatedFrame skipped;
    for (int64_t k = first; k < frame; ++k) {
        const FrameStatus status = decoder->Locate(k, skipped);
        if (!status.Found())
            return status;
        decoder->Release(skipped);
    }
    return {};
}

bool EndsWithItsSeam(FrameSource& rec, const EncodedStretch& planned, int64_t framesGiven, int64_t seamFrames)
{
    if (framesGiven != planned.frames)
        return false;
    // A stretch of 30 frames from frame 50 with a seam of 2 must also give frames 80 and 81.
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
    // A stretch without a first frame leaves the remembered format as it was for the next one.
    if (!haveFirst)
        return true;
    if (seen_ && (!SameFrameFormat(format, format_) || fullRange != fullRange_))
        return false;
    seen_ = true;
    format_ = format;
    fullRange_ = fullRange;
    return true;
}
