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
    LocatedPair pair;
    FrameStatus status = LocatePosition(sides, position.source, position.source.position == settings.nEnd, pair);
    if (!status.Found())
        return status;
    if (!measuring.org.Hold(*sides.org, pair.org)) {
        sides.rec->Release(pair.rec);
        return Failure("Malloc error!");
    }
    if (!measuring.rec.Hold(*sides.rec, pair.rec))
        return Failure("Malloc error!");
    if (measure)
        return MeasureLocatedPosition(sides, measuring.org, measuring.rec, pair, measuring.buffers, &measuring.windows,
                                      measuring.wanted, position.source, position.result, position.format);
    const FrameStatus org = measuring.org.Release(pair.org);
    const FrameStatus rec = measuring.rec.Release(pair.rec);
    if (!measuring.org.Complete() || !measuring.rec.Complete())
        return Failure("incomplete");
    position.format = pair.org.format;
    position.source.orgFile = pair.org.name;
    return org.Found() ? rec : org;
}

// Gives the frames in hand to the context, made for their format at the
// first pair.
FrameStatus Feed(LibraryMeter& meter, const Measured& position, unsigned threads, Measuring& measuring)
{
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
    return measuring.context->Feed(measuring.org.Bytes(), measuring.rec.Bytes());
}

// The values of the measured positions, the context's pairs from first on.
FrameStatus TakeValues(Measuring& measuring, std::vector<Measured>& positions, unsigned first)
{
    if (measuring.context == nullptr)
        return {};
    FrameStatus status = measuring.context->Flush();
    for (size_t k = 0; k < positions.size() && status.Found(); ++k)
        if (positions[k].status.Found())
            status = measuring.context->Values(first + static_cast<unsigned>(k), positions[k].result.library);
    return status;
}

