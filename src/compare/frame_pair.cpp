#include "compare/frame_pair.h"

#include <chrono>
#include <cstdlib>

#include "common/settings.h"
#include "compare/frame_file.h"
#include "compare/measure.h"

namespace {

// Page-aligned: the kernel's copy inside read() is several times slower on
// some CPUs when the destination sits just past a page boundary, which is
// where malloc puts large blocks.
constexpr size_t kBlockAlignment = 4096;

}  // namespace

BlockBuffers AllocateBlockBuffers()
{
    BlockBuffers buffers;
    void* org = nullptr;
    void* rec = nullptr;
    if (posix_memalign(&org, kBlockAlignment, kBufferBytes) != 0 || posix_memalign(&rec, kBlockAlignment, kBufferBytes) != 0)
        ErrorExit("Malloc error!");
    buffers.org = static_cast<uint8_t*>(org);
    buffers.rec = static_cast<uint8_t*>(rec);
    return buffers;
}

void ReleaseBlockBuffers(BlockBuffers& buffers)
{
    std::free(buffers.org);
    std::free(buffers.rec);
    buffers = BlockBuffers{};
}

FrameResult MeasureFramePair(const std::string& orgName, const std::string& recName, const BlockBuffers& buffers)
{
    // Both are opened before either is tested, so a pair that is missing
    // altogether reports the original.
    const int orgFile = OpenFrameFile(orgName);
    const int recFile = OpenFrameFile(recName);
    if (orgFile < 0)
        ErrorExit("Can't find file " + orgName);
    if (recFile < 0)
        ErrorExit("Can't find file " + recName);

    const int64_t length = FrameFileLength(orgFile, orgName);
    if (FrameFileLength(recFile, recName) != length)
        ErrorExit("Two files " + orgName + " and " + recName + " have different length!");

    // The sum is exact, so adding it up block by block gives the same value
    // as one pass over the whole frame.
    Uint128 sse = 0;
    int64_t readNanoseconds = 0;
    for (int64_t offset = 0; offset < length; offset += kBlockBytes) {
        const int64_t count = length - offset < kBlockBytes ? length - offset : kBlockBytes;
        const int64_t start = NowNanoseconds();
        ReadFrameBytes(orgFile, buffers.org, count, orgName);
        ReadFrameBytes(recFile, buffers.rec, count, recName);
        readNanoseconds += NowNanoseconds() - start;
        sse += SumSquaredErrors(buffers.org, buffers.rec, count);
    }
    CheckNothingAfter(orgFile, length, orgName);
    CheckNothingAfter(recFile, length, recName);
    CloseFrameFile(recFile);
    CloseFrameFile(orgFile);
    FrameResult result;
    result.columnCount = 1;
    result.samples[0] = length;
    result.sse[0] = sse;
    result.psnr[0] = PsnrFromSse(sse, length);
    result.readNanoseconds = readNanoseconds;
    return result;
}

PlaneSse MeasureLocatedPair(const FrameLocation& org, const FrameLocation& rec, const BlockBuffers& buffers,
                            int64_t& readNanoseconds)
{
    const FrameFormat& format = org.format;
    PlaneSse sse;
    int plane = 0;
    for (int64_t offset = 0; offset < format.frameBytes; offset += kBlockBytes) {
        const int64_t count = format.frameBytes - offset < kBlockBytes ? format.frameBytes - offset : kBlockBytes;
        const int64_t start = NowNanoseconds();
        ReadFrameBlock(org, buffers.org, count, offset);
        ReadFrameBlock(rec, buffers.rec, count, offset);
        readNanoseconds += NowNanoseconds() - start;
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
    return sse;
}

uint64_t SseOfBytes(const FrameFormat& format, const uint8_t* org, const uint8_t* rec, int64_t count)
{
    return format.bytesPerSample == 1 ? SumSquaredErrors(org, rec, count) : SumSquaredErrors16(org, rec, count / 2);
}

FrameResult ResultOfPlanes(const FrameFormat& format, const PlaneSse& sse, const double* ssim)
{
    const int64_t peak = PeakValue(format);
    FrameResult result;
    for (int i = 0; i < format.planeCount; ++i) {
        result.samples[i] = format.planes[i].samples;
        result.sse[i] = sse.planes[i];
        result.psnr[i] = PsnrFromSse(sse.planes[i], format.planes[i].samples, peak);
        result.ssim[i] = ssim != nullptr ? ssim[i] : 0.0;
    }
    result.columnCount = format.planeCount;
    if (format.planeCount == 1)
        return result;
    // The frame as a whole: its samples fit 64 bits, as the frame's bytes do.
    const int all = format.planeCount;
    for (int i = 0; i < format.planeCount; ++i) {
        result.samples[all] += result.samples[i];
        result.sse[all] += result.sse[i];
    }
    result.psnr[all] = PsnrFromSse(result.sse[all], result.samples[all], peak);
    if (ssim != nullptr) {
        double weighted = 0;
        for (int i = 0; i < format.planeCount; ++i)
            weighted += ssim[i] * static_cast<double>(format.planes[i].samples);
        result.ssim[all] = weighted / static_cast<double>(result.samples[all]);
    }
    result.columnCount = all + 1;
    return result;
}

int64_t NowNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
