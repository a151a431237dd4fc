/*
 * Measures squared errors on every plane, and SSIM and MS-SSIM where wanted, from one read of the
 * samples. Each read is summed and checked first, then its rows go to the pyramid as doubles and
 * its bands to the SSIM kernels straight from the block buffers. SSIM carries the last band's
 * block sums over to the next read, while the pyramid has to be started before a plane's first row
 * and finished after its last.
 */
#include "measure/pair_windows.h"

#include <utility>

#include "format/metrics.h"
#include "kernels/ssim/ssim_kernels.h"

namespace {

// Reads count bytes of both frames at offset within them and adds their
// squared errors, once its samples are known to fit the depth.
FrameStatus ReadPiece(const FramePair& pair, const BlockBuffers& buffers, int64_t offset, int64_t count, Uint128& sse,
                      int64_t& readNanoseconds)
{
    const FrameStatus status = ReadPairBytes(pair, buffers, offset, count, readNanoseconds);
    if (!status.Found())
        return status;
    // The piece is the whole read, so no rest of the block follows it, and a second look at the
    // original goes on at offset + count. That look overwrites the org buffer, but only once a
    // sample above the peak is found; otherwise the rows stay in place for the caller.
    return AddSseOfBytes(pair, buffers, SamplePiece{buffers.org, buffers.rec, count, 0, offset + count}, sse);
}

void RowAsDoubles(const uint8_t* row, int64_t width, int bytesPerSample, double* out)
{
    if (bytesPerSample == 1) {
        for (int64_t j = 0; j < width; ++j)
            out[j] = row[j];
    } else {
        // Low byte first: the bytes 0x34 0x12 give 0x1234, which is 4660.
        for (int64_t j = 0; j < width; ++j)
            out[j] = row[2 * j] | row[2 * j + 1] << 8;
    }
}

// Hands count rows of both sides, rowBytes apart from org and rec, to the
// pyramid.
void PushRows(const uint8_t* org, const uint8_t* rec, int64_t count, int64_t rowBytes, int64_t width,
              int bytesPerSample, WindowBuffers& windows)
{
    for (int64_t row = 0; row < count; ++row) {
        RowAsDoubles(org + row * rowBytes, width, bytesPerSample, windows.orgRow.data());
        RowAsDoubles(rec + row * rowBytes, width, bytesPerSample, windows.recRow.data());
        windows.pyramid.PushRow(windows.orgRow.data(), windows.recRow.data());
    }
}

}  // namespace

WindowMetrics WindowMetricsOf(const std::vector<Metric>& metrics)
{
    WindowMetrics wanted;
    for (const Metric metric : metrics) {
        // Tested before this entry updates wanted.ssim, so only an SSIM named earlier counts:
        // MS-SSIM then SSIM sets the flag, the reverse order does not, and MS-SSIM alone sets it
        // too.
        if (metric == Metric::Msssim && !wanted.ssim)
            wanted.msssimFirst = true;
        wanted.ssim = wanted.ssim || metric == Metric::Ssim;
        wanted.msssim = wanted.msssim || metric == Metric::Msssim;
    }
    return wanted;
}

// An early return can leave sse with part of the sums and some planes' values already set, so the
// results count only on success. Entries of a metric that is not measured are left untouched.
FrameStatus MeasurePairByRows(const FramePair& pair, const BlockBuffers& buffers, WindowBuffers& windows,
                              WindowMetrics wanted, PlaneSse& sse, double ssim[kMaxPlanes], double msssim[kMaxPlanes],
                              int64_t& readNanoseconds)
{
    const FrameFormat& format = pair.org.format;
    const SsimVariant& kernels = BestSsimVariant();
    const SsimBlockKernel blockSums = format.bytesPerSample == 1 ? kernels.blocks8 : kernels.blocks16;
    const SsimConstants constants = SsimConstantsFor(PeakValue(format));
    const int msssimPlanes = wanted.msssim ? MsssimPlaneCount(format) : 0;
    for (int plane = 0; plane < format.planeCount; ++plane) {
        const PlaneGeometry& geometry = format.planes[plane];
        const int64_t rowBytes = geometry.width * format.bytesPerSample;
        const int64_t bandBytes = 4 * rowBytes;
        const int64_t bands = geometry.height / 4;
        const int64_t blocks = geometry.width / 4;
        const int64_t bandsPerRead = kBlockBytes / bandBytes > 1 ? kBlockBytes / bandBytes : 1;
        if (windows.sums.size() < static_cast<size_t>(8 * blocks))
            windows.sums.resize(static_cast<size_t>(8 * blocks));
        double* const sums = windows.sums.data();
        SsimBlockRow above{sums, sums + blocks, sums + 2 * blocks, sums + 3 * blocks};
        SsimBlockRow below{sums + 4 * blocks, sums + 5 * blocks, sums + 6 * blocks, sums + 7 * blocks};
        const bool planeMsssim = plane < msssimPlanes;
        if (planeMsssim) {
            // Both rows grow together, so the size of one speaks for the other.
            if (windows.orgRow.size() < static_cast<size_t>(geometry.width)) {
                windows.orgRow.resize(static_cast<size_t>(geometry.width));
                windows.recRow.resize(static_cast<size_t>(geometry.width));
            }
            windows.pyramid.Start(geometry.width, geometry.height, MsssimConstantsFor(PeakValue(format)),
                                  BestMsssimVariant());
        }

        // Rows of windows are added one after another, in order.
        double total = 0;
        for (int64_t band = 0; band < bands;) {
            const int64_t count = bands - band < bandsPerRead ? bands - band : bandsPerRead;
            const FrameStatus status = ReadPiece(pair, buffers, geometry.offset + band * bandBytes, count * bandBytes,
                                                 sse.planes[plane], readNanoseconds);
            if (!status.Found())
                return status;
            // Rows are pushed in plane order, four for each band, since the pyramid filters across
            // the ends of reads.
            if (planeMsssim)
                PushRows(buffers.org, buffers.rec, 4 * count, rowBytes, geometry.width, format.bytesPerSample,
                         windows);
            // band stays at the read's first band until the loop is over, so band + k is the one
            // in hand. Without SSIM the loop does not run, and band still moves on below.
            for (int64_t k = 0; k < count && wanted.ssim; ++k) {
                blockSums(buffers.org + k * bandBytes, buffers.rec + k * bandBytes, rowBytes, blocks, below);
                if (band + k > 0)
                    total += kernels.windows(above, below, blocks - 1, constants);
                std::swap(above, below);
            }
            band += count;
        }
        const int64_t leftover = geometry.bytes - bands * bandBytes;
        if (leftover > 0) {
            const FrameStatus status = ReadPiece(pair, buffers, geometry.offset + bands * bandBytes, leftover,
                                                 sse.planes[plane], readNanoseconds);
            if (!status.Found())
                return status;
            // A height of 1082 leaves 1082 - 4 * 270 = 2 rows, which the pyramid needs before
            // Finish.
            if (planeMsssim)
                PushRows(buffers.org, buffers.rec, leftover / rowBytes, rowBytes, geometry.width,
                         format.bytesPerSample, windows);
        }
        if (wanted.ssim)
            ssim[plane] = total / static_cast<double>((blocks - 1) * (bands - 1));
        if (planeMsssim)
            msssim[plane] = windows.pyramid.Finish();
    }
    return {};
}
