#include "measure/pair_sse.h"

#include <chrono>
#include <cstdlib>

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
            sse.planes[plane] += SseOfBytes(format, buffers.org + done, buffers.rec + done, piece);
            done += piece;
            if (piece == planeLeft)
                ++plane;
        }
    }
    return {};
}

uint64_t SseOfBytes(const FrameFormat& format, const uint8_t* org, const uint8_t* rec, int64_t count)
{
    return format.bytesPerSample == 1 ? SumSquaredErrors(org, rec, count) : SumSquaredErrors16(org, rec, count / 2);
}

int64_t NowNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
