#include "align/exact_errors.h"

#include <algorithm>

#include "input/frame_messages.h"
#include "kernels/psnr/psnr.h"
#include "measure/pair_sse.h"

namespace {

// Slices of about this many bytes: a few per thread in a frame of 1080p,
// small enough that a slice of the reconstruction and one of an original
// stay in a core's own cache between their reading and their measuring.
constexpr int64_t kSliceBytes = 128 * 1024;

Uint128 SquaredErrors(const FrameFormat& format, const uint8_t* a, const uint8_t* b, int64_t bytes)
{
    if (format.bytesPerSample == 1)
        return SumSquaredErrors(a, b, bytes);
    uint16_t bits = 0;
    return SumSquaredErrors16(a, b, bytes / 2, bits);
}

// A frame's answer from its slices', as a read of it whole gives it: the
// first failed read, then the release, then a sample above the peak.
FrameStatus JudgeSlices(FrameSource& source, LocatedFrame& frame, const FrameStatus* status, const uint8_t* abovePeak,
                        int64_t slices)
{
    FrameStatus read;
    bool above = false;
    for (int64_t slice = 0; slice < slices; ++slice) {
        if (read.Found())
            read = status[slice];
        above = above || abovePeak[slice] != 0;
    }
    const FrameStatus released = source.Release(frame);
    if (!read.Found())
        return AsFailure(read);
    if (!released.Found())
        return AsFailure(released);
    if (above)
        return AsFailure(SampleAbovePeak(PeakValue(frame.format), frame.frameNumber, frame.name));
    return {};
}

}  // namespace

ExactErrors::ExactErrors(FrameSource& originals, WorkerPool& pool)
    : source_(originals), pool_(pool), recSlice_(static_cast<size_t>(pool.Threads())),
      orgSlice_(static_cast<size_t>(pool.Threads()))
{
}

FrameStatus ExactErrors::Measure(const FrameFormat& format, const RecFrame& rec,
                                 const std::vector<int64_t>& originals, std::vector<Uint128>& sse)
{
    // The originals are located in order; past one that cannot be, none is
    // measured, as none would have been read after it.
    const size_t count = originals.size();
    located_.resize(count);
    size_t measured = count;
    FrameStatus unlocated;
    for (size_t i = 0; i < count; ++i) {
        unlocated = source_.Locate(originals[i], located_[i]);
        if (!unlocated.Found()) {
            measured = i;
            break;
        }
    }
    const int64_t slices = std::max<int64_t>(1, (format.frameBytes + kSliceBytes - 1) / kSliceBytes);
    const int64_t sampleBytes = format.bytesPerSample;
    const int64_t sliceBytes = ((format.frameBytes + slices - 1) / slices + sampleBytes - 1) / sampleBytes * sampleBytes;
    // Frame f's slice j is found at f * slices + j; frame 0 is the
    // reconstruction, 1 + i original i.
    const auto cells = static_cast<size_t>((static_cast<int64_t>(measured) + 1) * slices);
    status_.assign(cells, FrameStatus{});
    abovePeak_.assign(cells, 0);
    sse_.assign(cells, 0);
    const bool readRec = rec.bytes == nullptr;
    pool_.Run(slices, [&](int64_t slice, int thread) {
        const int64_t start = std::min(format.frameBytes, slice * sliceBytes);
        const int64_t bytes = std::min(format.frameBytes - start, sliceBytes);
        // A slice read is judged as the frame's read is.
        const auto read = [&](FrameSource& source, const LocatedFrame& frame, std::vector<uint8_t>& buffer,
                              size_t at) -> const uint8_t* {
            buffer.resize(static_cast<size_t>(sliceBytes));
            status_[at] = source.Read(frame, buffer.data(), bytes, start);
            if (!status_[at].Found())
                return nullptr;
            abovePeak_[at] = HoldsSampleAbovePeak(format, buffer.data(), bytes) ? 1 : 0;
            return buffer.data();
        };
        const uint8_t* recSamples = readRec ? read(*rec.source, *rec.located, recSlice_[static_cast<size_t>(thread)],
                                                   static_cast<size_t>(slice))
                                            : rec.bytes + start;
        if (recSamples == nullptr)
            return;
        for (size_t i = 0; i < measured; ++i) {
            const auto at = static_cast<size_t>(static_cast<int64_t>(i + 1) * slices + slice);
            const uint8_t* const org = read(source_, located_[i], orgSlice_[static_cast<size_t>(thread)], at);
            if (org != nullptr)
                sse_[at] = SquaredErrors(format, org, recSamples, bytes);
        }
    });
    if (readRec) {
        const FrameStatus status = JudgeSlices(*rec.source, *rec.located, status_.data(), abovePeak_.data(), slices);
        if (!status.Found())
            return status;
    }
    sse.assign(measured, 0);
    for (size_t i = 0; i < measured; ++i) {
        const size_t first = (i + 1) * static_cast<size_t>(slices);
        const FrameStatus status =
            JudgeSlices(source_, located_[i], status_.data() + first, abovePeak_.data() + first, slices);
        if (!status.Found())
            return status;
        for (size_t at = first; at < first + static_cast<size_t>(slices); ++at)
            sse[i] += sse_[at];
    }
    return measured < count ? AsFailure(unlocated) : FrameStatus{};
}
