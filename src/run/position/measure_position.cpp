#include "run/position/measure_position.h"

#include <string>
#include <utility>

#include "format/metrics.h"
#include "input/frame_messages.h"

namespace {

FrameStatus Refused(std::string message)
{
    return {FrameAnswer::Failed, std::move(message)};
}

// A listed original has no end of its own: its missing frame is a failure.
FrameStatus OrgAnswer(const RunSides& sides, FrameStatus status)
{
    return sides.orgListed ? AsFailure(std::move(status)) : status;
}

FrameStatus LocateOrg(RunSides& sides, const PositionSource& source, LocatedFrame& org)
{
    return OrgAnswer(sides, sides.org->Locate(source.orgFrame, org));
}

// Frames with a format: the original is located and checked before the
// reconstruction is, so that a stream on the other side is not read for a
// position that has already failed.
FrameStatus LocateFormattedPair(RunSides& sides, const PositionSource& source, LocatedFrame& org, LocatedFrame& rec)
{
    FrameStatus status = LocateOrg(sides, source, org);
    if (!status.Found())
        return status;
    status = sides.rec->Locate(source.recFrame, rec);
    if (!status.Found()) {
        sides.org->Release(org);
        return status;
    }
    if (!SameFrameFormat(org.format, rec.format)) {
        sides.rec->Release(rec);
        sides.org->Release(org);
        return FormatsDiffer(org, rec);
    }
    return {};
}

// Frame files without a format: both are opened before either is judged, and
// a missing file is told before one that cannot be read, so that a pair
// missing altogether reports the original.
FrameStatus LocateFramePairOfBytes(RunSides& sides, const PositionSource& source, LocatedFrame& org,
                                   LocatedFrame& rec)
{
    const FrameStatus orgStatus = sides.org->Locate(source.orgFrame, org);
    const FrameStatus recStatus = sides.rec->Locate(source.recFrame, rec);
    for (const FrameAnswer answer : {FrameAnswer::NoFrame, FrameAnswer::Failed}) {
        if (orgStatus.answer == answer || recStatus.answer == answer) {
            if (orgStatus.Found())
                sides.org->Release(org);
            if (recStatus.Found())
                sides.rec->Release(rec);
            return orgStatus.answer == answer ? OrgAnswer(sides, orgStatus) : recStatus;
        }
    }
    if (org.format.frameBytes != rec.format.frameBytes)
        return Refused("Two files " + org.name + " and " + rec.name + " have different length!");
    return {};
}

// A format from a YUV4MPEG2 header is only known at its first frame; the
// metric named first is told first.
FrameStatus CheckWindowsCanMeasureFrame(const LocatedFrame& org, WindowMetrics wanted)
{
    const std::string ssim = wanted.ssim ? SsimRefusal(org.format) : "";
    const std::string msssim = wanted.msssim ? MsssimRefusal(org.format) : "";
    if (!msssim.empty() && (wanted.msssimFirst || ssim.empty()))
        return Refused("Can't measure the MS-SSIM of file " + org.name + ": " + msssim);
    if (!ssim.empty())
        return Refused("Can't measure the SSIM of file " + org.name + ": " + ssim);
    return {};
}

FrameStatus MeasureLocatedPair(const FramePair& pair, const BlockBuffers& buffers, WindowBuffers* windows,
                               WindowMetrics wanted, PeakRule peakRule, FrameResult& result)
{
    PlaneSse sse;
    double ssim[kMaxPlanes];
    double msssim[kMaxPlanes];
    int64_t readNanoseconds = 0;
    FrameStatus status;
    if (wanted.Any()) {
        status = CheckWindowsCanMeasureFrame(pair.org, wanted);
        if (status.Found())
            status = MeasurePairByRows(pair, buffers, *windows, wanted, sse, ssim, msssim, readNanoseconds);
    } else {
        status = MeasurePairSse(pair, buffers, sse, readNanoseconds);
    }
    if (!status.Found())
        return status;
    const FrameFormat& format = pair.org.format;
    result = ResultOfPlanes(format, peakRule, sse, wanted.ssim ? ssim : nullptr, wanted.msssim ? msssim : nullptr,
                            wanted.msssim ? MsssimPlaneCount(format) : 0);
    result.readNanoseconds = readNanoseconds;
    return {};
}

// The reconstruction is released first where frames have a format, as the
// run always has; frame files without one check the original first.
FrameStatus ReleasePair(bool formatted, FrameSource& orgSource, FrameSource& recSource, LocatedPair& pair)
{
    const bool orgFirst = !formatted;
    FrameStatus first = orgFirst ? orgSource.Release(pair.org) : recSource.Release(pair.rec);
    FrameStatus second = orgFirst ? recSource.Release(pair.rec) : orgSource.Release(pair.org);
    return first.Found() ? second : first;
}

}  // namespace

FrameStatus LocatePosition(RunSides& sides, const PositionSource& source, bool lastOfRun, LocatedPair& pair)
{
    FrameStatus status = sides.formatted ? LocateFormattedPair(sides, source, pair.org, pair.rec)
                                         : LocateFramePairOfBytes(sides, source, pair.org, pair.rec);
    if (!status.Found() || !lastOfRun)
        return status;
    status = sides.org->CheckWhatFollows(pair.org);
    if (status.Found())
        status = sides.rec->CheckWhatFollows(pair.rec);
    if (!status.Found())
        ReleasePair(sides.formatted, *sides.org, *sides.rec, pair);
    return status;
}

FrameStatus MeasureLocatedPosition(const RunSides& sides, FrameSource& orgSource, FrameSource& recSource,
                                   LocatedPair& pair, const BlockBuffers& buffers, WindowBuffers* windows,
                                   WindowMetrics wanted, PositionSource& source, FrameResult& result,
                                   FrameFormat& format)
{
    const FrameStatus status = MeasureLocatedPair(FramePair{orgSource, pair.org, recSource, pair.rec, sides.orgListed},
                                                  buffers, windows, wanted, sides.peakRule, result);
    const FrameStatus released = ReleasePair(sides.formatted, orgSource, recSource, pair);
    if (!status.Found())
        return status;
    if (!released.Found())
        return released;
    source.orgFile = pair.org.name;
    source.recFile = pair.rec.name;
    format = pair.org.format;
    return {};
}

FrameStatus MeasurePosition(RunSides& sides, PositionSource& source, bool lastOfRun, const BlockBuffers& buffers,
                            WindowBuffers* windows, WindowMetrics wanted, FrameResult& result, FrameFormat& format)
{
    LocatedPair pair;
    const FrameStatus status = LocatePosition(sides, source, lastOfRun, pair);
    if (!status.Found())
        return status;
    return MeasureLocatedPosition(sides, *sides.org, *sides.rec, pair, buffers, windows, wanted, source, result,
                                  format);
}
