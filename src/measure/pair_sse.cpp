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
            const SamplePiece samples{buffers.org + done, buffers.rec + done, piece, count - done - piece,
                                      offset + count};
            const FrameStatus checked = AddSseOfBytes(pair, buffers, samples, sse.planes[plane]);
            if (!checked.Found())
                return checked;
            done += piece;
            if (piece == planeLeft)
                ++plane;
        }
    }
    return {};
}

bool HoldsSampleAbovePeak(const FrameFormat& format, const uint8_t* samples, int64_t bytes)
{
    if (format.bytesPerSample == 1)
        return false;
    uint16_t bits = 0;
    SumSquaredErrors16(samples, samples, bytes / 2, bits);
    return (bits & ~PeakValue(format)) != 0;
}

namespace {

// Where the reconstruction holds a sample above the peak, the original may
// hold one further on in the frame, and the original is the one named: the
// rest of the block in hand is looked at, then what follows it. Rare, so
// the original is read a second time only here.
bool OrgAbovePeakFurtherOn(const FramePair& pair, const BlockBuffers& buffers, const uint8_t* rest, int64_t restBytes,
                           int64_t blockEnd)
{
    const FrameFormat& format = pair.org.format;
    if (HoldsSampleAbovePeak(format, rest, restBytes))
        return true;
    const int64_t frameBytes = format.frameBytes;
    for (int64_t offset = blockEnd; offset < frameBytes; offset += kBlockBytes) {
        const int64_t count = frameBytes - offset < kBlockBytes ? frameBytes - offset : kBlockBytes;
        if (!pair.orgSource.Read(pair.org, buffers.org, count, offset).Found())
            return false;
        if (HoldsSampleAbovePeak(format, buffers.org, count))
            return true;
    }
    return false;
}

}  // namespace

FrameStatus AddSseOfBytes(const FramePair& pair, const BlockBuffers& buffers, const SamplePiece& piece, Uint128& sse)
{
    const FrameFormat& format = pair.org.format;
    if (format.bytesPerSample == 1) {
        sse += SumSquaredErrors(piece.org, piece.rec, piece.count);
        return {};
    }
    uint16_t sampleBits = 0;
    sse += SumSquaredErrors16(piece.org, piece.rec, piece.count / 2, sampleBits);
    const int64_t peak = PeakValue(format);
    if ((sampleBits & ~peak) == 0)
        return {};
    const bool org = HoldsSampleAbovePeak(format, piece.org, piece.count) ||
                     OrgAbovePeakFurtherOn(pair, buffers, piece.org + piece.count, piece.restOfBlock, piece.blockEnd);
    const LocatedFrame& frame = org ? pair.org : pair.rec;
    return SampleAbovePeak(peak, frame.frameNumber, frame.name);
}

int64_t NowNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
