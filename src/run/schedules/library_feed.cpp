/*
 * Passes each pair of frames through memory once: both are held whole, seqmeter's metrics are
 * computed from the held bytes, and the same bytes then go to libvmaf. A caller takes a position,
 * feeds it if it was found, and collects libvmaf's values once after the last pair. Measuring
 * carries the context and the count of pairs between these steps.
 */
#include "run/schedules/library_feed.h"

#include <algorithm>
#include <new>

#include "run/position/measure_position.h"

Measuring::Measuring(const std::vector<Metric>& metrics) : wanted(WindowMetricsOf(metrics))
{
    if (!AllocateBlockBuffers(buffers))
        throw std::bad_alloc();
}

Measuring::~Measuring()
{
    ReleaseBlockBuffers(buffers);
}

namespace {

FrameStatus Failure(std::string message)
{
    return {FrameAnswer::Failed, std::move(message)};
}

}  // namespace

// Locates a position's frames, reads them whole and measures them, where
// measure, as seqmeter does; a position only read is a neighbour of a
// stretch, given to its context alone.
FrameStatus TakePosition(RunSides& sides, const RunSettings& settings, bool measure, Measuring& measuring,
                         Measured& position)
{
    return TakePosition(sides, settings, measure, measuring, measuring.org, measuring.rec, position);
}

// The caller fills position.source first, as the frames are located by it.
FrameStatus TakePosition(RunSides& sides, const RunSettings& settings, bool measure, Measuring& measuring,
                         HeldFrame& org, HeldFrame& rec, Measured& position)
{
    LocatedPair pair;
    FrameStatus status = LocatePosition(sides, position.source, position.source.position == settings.nEnd, pair);
    if (!status.Found())
        return status;
    if (!org.Hold(*sides.org, pair.org)) {
        sides.rec->Release(pair.rec);
        return Failure("Malloc error!");
    }
    if (!rec.Hold(*sides.rec, pair.rec))
        return Failure("Malloc error!");
    if (measure)
        return MeasureLocatedPosition(sides, org, rec, pair, measuring.buffers, &measuring.windows, measuring.wanted,
                                      position.source, position.result, position.format);
    // Hold has already released both frames on their streams; these calls only return what the
    // streams answered.
    const FrameStatus orgReleased = org.Release(pair.org);
    const FrameStatus recReleased = rec.Release(pair.rec);
    if (!org.Complete() || !rec.Complete())
        return Failure("incomplete");
    // A stretch's first pair can be a neighbour, so Feed may need this format to make the context
    // and this name for a refusal.
    position.format = pair.org.format;
    position.source.orgFile = pair.org.name;
    return orgReleased.Found() ? recReleased : orgReleased;
}

// Gives the frames in hand to the context, made for their format at the
// first pair.
FrameStatus Feed(LibraryMeter& meter, const Measured& position, unsigned threads, Measuring& measuring)
{
    return Feed(meter, position, threads, measuring, measuring.org, measuring.rec);
}

FrameStatus Feed(LibraryMeter& meter, const Measured& position, unsigned threads, Measuring& measuring,
                 const HeldFrame& org, const HeldFrame& rec)
{
    // The format and threads matter only at the first pair; later pairs go to the context already
    // made.
    if (measuring.context == nullptr) {
        const std::string refusal = meter.Refusal(position.format);
        if (!refusal.empty()) {
            return Failure("Can't measure file " + position.source.orgFile + " with libvmaf: " + refusal);
        }
        const FrameStatus made = meter.NewContext(position.format, threads, measuring.context);
        if (!made.Found())
            return made;
    }
    ++measuring.fed;
    return measuring.context->Feed(org.Bytes(), rec.Bytes());
}

// The values of the measured positions, the context's pairs from first on.
FrameStatus TakeValues(Measuring& measuring, std::vector<Measured>& positions, unsigned first)
{
    // Nothing reached libvmaf, so the failure to report is the one in the position's own status.
    if (measuring.context == nullptr)
        return {};
    FrameStatus status = measuring.context->Flush();
    // Pairs are numbered as fed, neighbours included. With a reach of 2, a stretch from position
    // 16 feeds 14 and 15 as pairs 0 and 1, so first is 2 and positions[0] takes pair 2. Callers
    // stop at the first failure, so a skipped position is the last and shifts no number.
    for (size_t k = 0; k < positions.size() && status.Found(); ++k)
        if (positions[k].status.Found())
            status = measuring.context->Values(first + static_cast<unsigned>(k), positions[k].result.library);
    return status;
}

