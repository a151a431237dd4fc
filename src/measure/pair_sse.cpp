#include "measure/pair_sse.h"

#include <chrono>
#include <cstdlib>

#include "input/frame_messages.h"
#include "kernels/psnr/psnr.h"

namespace {

// Page-aligned: the kernel's copy inside read() is several times slower on
// some CPUs when the destination sits just past a page boundary, which is
// where malloc puts large blocks.
constexpr size_t kBlockAlignment = 4096;

}  // namespace

bool AllocateBlockBuffers(BlockBuffers& buffers)
{
    void* org = nullptr;
    void* rec = nullptr;
    if (posix_memalign(&org, kBlockAlignment, kBufferBytes) != 0)
        return false;
    if (posix_memalign(&rec, kBlockAlignment, kBufferBytes) != 0) {
        std::free(org);
        return false;
    }
    buffers.org = static_cast<uint8_t*>(org);
    buffers.rec = static_cast<uint8_t*>(rec);
    return true;
}

void ReleaseBlockBuffers(BlockBuffers& buffers)
{
    std::free(buffers.org);
    std::free(buffers.rec);
    buffers = BlockBuffers{};
}

FrameStatus ReadPairBytes(const FramePair& pair, const BlockBuffers& buffers, int64_t offset, int64_t count,
                          int64_t& readNanoseconds)
{
    const int64_t start = NowNanoseconds();
    FrameStatus status = pair.orgSource.Read(pair.org, buffers.org, count, offset);
    if (pair.orgMustExist)
        status = AsFailure(status);
    if (status.Found())
        status = pair.recSource.Read(pair.rec, buffers.rec, count, offset);
    readNanoseconds += NowNanoseconds() - start;
    return status;
}

FrameStatus MeasurePairSse(const FramePair& pair, const BlockBuffers& buffers, PlaneSse& sse,
                           int64_t& readNanoseconds)
{
    // The sums are exact, so adding them up block by block gives the same
    // value as one pass over the whole frame.
    const FrameFormat& format = pair.org.format;
    int plane = 0;
    for (int64_t offset = 0; offset < format.frameBytes; offset += kBlockBytes) {
        const int64_t count = format.frameBytes - offset < kBlockBytes ? format.frameBytes - offset : kBlockBytes;
        const FrameStatus status = ReadPairBytes(pair, buffers, offset, count, readNanoseconds);
        if (!status.Found())
            return status;
        // Planes and blocks both have even lengths for 16-bit samples, so no
        // piece splits a sample.
        for (int64_t done = 0; done < count;) {
            const PlaneGeometry& geometry = format.planes[plane];
            const int64_t planeLeft = geometry.offset + geometry.bytes - (offset + done);
            const int64_t piece = count - done < planeLeft ? count - done : planeLeft;
            const FrameStatus checked =
                AddSseOfBytes(pair, buffers.org + done, buffers.rec + done, piece, sse.planes[plane]);
            if (!checked.Found())
                return checked;
            done += piece;
            if (piece == planeLeft)
                ++plane;
        }
    }
    return {};
}

FrameStatus AddSseOfBytes(const FramePair& pair, const uint8_t* org, const uint8_t* rec, int64_t count, Uint128& sse)
{
    const FrameFormat& format = pair.org.format;
    if (format.bytesPerSample == 1) {
        sse += SumSquaredErrors(org, rec, count);
        return {};
    }
    uint16_t sampleBits = 0;
    sse += SumSquaredErrors16(org, rec, count / 2, sampleBits);
    const int64_t peak = PeakValue(format);
    if ((sampleBits & ~peak) == 0)
        return {};
    // Rare, so the side is found by a second look at the block.
    uint16_t orgBits = 0;
    SumSquaredErrors16(org, org, count / 2, orgBits);
    const LocatedFrame& frame = (orgBits & ~peak) != 0 ? pair.org : pair.rec;
    return SampleAbovePeak(peak, frame.frameNumber, frame.name);
}

int64_t NowNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
