#include "run/measure_position.h"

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
        return Refused("Files " + org.name + " and " + rec.name + " have different frame formats (" +
                       DescribeFrameFormat(org.format) + " and " + DescribeFrameFormat(rec.format) + ")");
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

// A format from a YUV4MPEG2 header is only known at its first frame.
FrameStatus CheckSsimCanMeasureFrame(const LocatedFrame& org)
{
    const std::string refusal = SsimRefusal(org.format);
    if (!refusal.empty())
        return Refused("Can't measure the SSIM of file " + org.name + ": " + refusal);
    return {};
}

FrameStatus MeasureLocatedPair(const FramePair& pair, const BlockBuffers& buffers, SsimRows* ssimRows,
                               FrameResult& result)
{
    PlaneSse sse;
    double ssim[kMaxPlanes];
    int64_t readNanoseconds = 0;
    FrameStatus status;
    if (ssimRows != nullptr) {
        status = CheckSsimCanMeasureFrame(pair.org);
        if (status.Found())
            status = MeasurePairSseAndSsim(pair, buffers, *ssimRows, sse, ssim, readNanoseconds);
    } else {
        status = MeasurePairSse(pair, buffers, sse, readNanoseconds);
    }
    if (!status.Found())
        return status;
    result = ResultOfPlanes(pair.org.format, sse, ssimRows != nullptr ? ssim : nullptr);
    result.readNanoseconds = readNanoseconds;
    return {};
}

// The reconstruction is released first where frames have a format, as the
// run always has; frame files without one check the original first.
FrameStatus ReleasePair(RunSides& sides, LocatedFrame& org, LocatedFrame& rec)
{
    const bool orgFirst = !sides.formatted;
    FrameStatus first = orgFirst ? sides.org->Release(org) : sides.rec->Release(rec);
    FrameStatus second = orgFirst ? sides.rec->Release(rec) : sides.org->Release(org);
    return first.Found() ? second : first;
}

}  // namespace

FrameStatus MeasurePosition(RunSides& sides, PositionSource& source, bool lastOfRun, const BlockBuffers& buffers,
                            SsimRows* ssimRows, FrameResult& result, FrameFormat& format)
{
    LocatedFrame org;
    LocatedFrame rec;
    FrameStatus status = sides.formatted ? LocateFormattedPair(sides, source, org, rec)
                                         : LocateFramePairOfBytes(sides, source, org, rec);
    if (!status.Found())
        return status;
    if (lastOfRun) {
        status = sides.org->CheckWhatFollows(org);
        if (status.Found())
            status = sides.rec->CheckWhatFollows(rec);
    }
    if (status.Found())
        status = MeasureLocatedPair(FramePair{*sides.org, org, *sides.rec, rec, sides.orgListed}, buffers, ssimRows,
                                    result);
    const FrameStatus released = ReleasePair(sides, org, rec);
    if (!status.Found())
        return status;
    if (!released.Found())
        return released;
    source.orgFile = org.name;
    source.recFile = rec.name;
    format = org.format;
    return {};
}
