/*
 * Gets squared errors and SSIM from a single read of each plane. Bands of four rows pass through
 * the block buffers, where a kernel reduces them to 4x4 block sums, and the sums of two
 * neighbouring bands give one row of windows. Only those sums outlive a read, so a read may end
 * after any band. Errors are added to the caller's sse, which has to start at zero.
 */
#include "measure/pair_ssim.h"

#include <utility>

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
    return AddSseOfBytes(pair, buffers.org, buffers.rec, count, sse);
}

}  // namespace

FrameStatus MeasurePairSseAndSsim(const FramePair& pair, const BlockBuffers& buffers, SsimRows& rows, PlaneSse& sse,
                                  double ssim[kMaxPlanes], int64_t& readNanoseconds)
{
    const FrameFormat& format = pair.org.format;
    const SsimVariant& kernels = BestSsimVariant();
    const SsimBlockKernel blockSums = format.bytesPerSample == 1 ? kernels.blocks8 : kernels.blocks16;
    const SsimConstants constants = SsimConstantsFor(PeakValue(format));
    for (int plane = 0; plane < format.planeCount; ++plane) {
        const PlaneGeometry& geometry = format.planes[plane];
        const int64_t rowBytes = geometry.width * format.bytesPerSample;
        const int64_t bandBytes = 4 * rowBytes;
        const int64_t bands = geometry.height / 4;
        const int64_t blocks = geometry.width / 4;
        // 1920 8-bit samples make a band of 7680 bytes, so a read takes 262144 / 7680 = 34 bands.
        // A band larger than a read block is still read whole.
        const int64_t bandsPerRead = kBlockBytes / bandBytes > 1 ? kBlockBytes / bandBytes : 1;
        if (rows.sums.size() < static_cast<size_t>(8 * blocks))
            rows.sums.resize(static_cast<size_t>(8 * blocks));
        // Taken after the resize, which may move the storage.
        double* const sums = rows.sums.data();
        SsimBlockRow above{sums, sums + blocks, sums + 2 * blocks, sums + 3 * blocks};
        SsimBlockRow below{sums + 4 * blocks, sums + 5 * blocks, sums + 6 * blocks, sums + 7 * blocks};

        // Rows of windows are added one after another, in order.
        double total = 0;
        for (int64_t band = 0; band < bands;) {
            const int64_t count = bands - band < bandsPerRead ? bands - band : bandsPerRead;
            const FrameStatus status = ReadPiece(pair, buffers, geometry.offset + band * bandBytes, count * bandBytes,
                                                 sse.planes[plane], readNanoseconds);
            if (!status.Found())
                return status;
            for (int64_t k = 0; k < count; ++k, ++band) {
                blockSums(buffers.org + k * bandBytes, buffers.rec + k * bandBytes, rowBytes, blocks, below);
                // The plane's first band has nothing above it; above holds no sums of this plane
                // yet.
                if (band > 0)
                    total += kernels.windows(above, below, blocks - 1, constants);
                // This band's sums become above, and the older ones are overwritten next.
                std::swap(above, below);
            }
        }
        const int64_t leftover = geometry.bytes - bands * bandBytes;
        if (leftover > 0) {
            const FrameStatus status = ReadPiece(pair, buffers, geometry.offset + bands * bandBytes, leftover,
                                                 sse.planes[plane], readNanoseconds);
            if (!status.Found())
                return status;
        }
        // 1920x1080 has 480 blocks and 270 bands, so 479 * 269 = 128851 windows. A side of 4 to 7
        // samples would make the divisor zero.
        ssim[plane] = total / static_cast<double>((blocks - 1) * (bands - 1));
    }
    return {};
}
