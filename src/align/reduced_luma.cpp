/*
 * Shrinks a frame's luma plane to the rounded means of its blocks, and measures how far apart two
 * such reduced planes lie. BeginReducedLuma has to size the output before ReduceBlockRows writes
 * into it. ReduceBlockRows can then be called for one group of block rows after another, each
 * landing at its own place in the means; ReduceLuma does both steps for a plane already in memory.
 * 8-bit planes in 8x8 blocks go to a kernel, all others through ReduceRows.
 */
#include "align/reduced_luma.h"

#include <algorithm>

#include "kernels/psnr/psnr.h"
#include "kernels/reduce/block_means_kernels.h"

namespace {

// Sums down each block row's columns first, each column on its own (which
// the compiler turns into vector adds, 8-bit columns in 16-bit lanes), then
// across each block, and stores the rounded means.
template <typename Column, int kBytesPerSample>
void ReduceRows(const uint8_t* rows, const PlaneGeometry& luma, int64_t side, int64_t firstBlockRow,
                int64_t blockRows, std::vector<Column>& scratch, ReducedLuma& reduced)
{
    // The division drops samples right of the last whole block: a width of 1925 with side 8 gives
    // 240 columns, and the last 5 samples of each row enter no mean. Stepping from row to row
    // still needs the full width.
    const int64_t columns = luma.width / side;
    scratch.resize(static_cast<size_t>(columns * side));
    Column* const sums = scratch.data();
    const int64_t rowBytes = luma.width * kBytesPerSample;
    const auto samples = static_cast<uint32_t>(side * side);
    for (int64_t blockRow = 0; blockRow < blockRows; ++blockRow) {
        std::fill(sums, sums + columns * side, Column{0});
        for (int64_t y = blockRow * side; y < (blockRow + 1) * side; ++y) {
            const uint8_t* const row = rows + y * rowBytes;
            for (int64_t x = 0; x < columns * side; ++x) {
                const uint32_t sample = kBytesPerSample == 1 ? uint32_t{row[x]}
                                                             : static_cast<uint32_t>(row[2 * x] | row[2 * x + 1] << 8);
                sums[x] = static_cast<Column>(sums[x] + sample);
            }
        }
        for (int64_t c = 0; c < columns; ++c) {
            uint32_t sum = 0;
            for (int64_t x = c * side; x < (c + 1) * side; ++x)
                sum += sums[x];
            // Adding half the divisor rounds to the nearest value: over 64 samples a sum of 95
            // gives 127 / 64 = 1 and a sum of 96 gives 128 / 64 = 2. With side 1 the half is 0 and
            // the sample passes unchanged.
            const uint32_t mean = (sum + samples / 2) / samples;
            const size_t at = static_cast<size_t>(((firstBlockRow + blockRow) * columns + c) * kBytesPerSample);
            reduced.means[at] = static_cast<uint8_t>(mean & 0xff);
            if (kBytesPerSample == 2)
                reduced.means[at + 1] = static_cast<uint8_t>(mean >> 8);
        }
    }
}

}  // namespace

int64_t ReducedBlockSide(const FrameFormat& format)
{
    const PlaneGeometry& luma = format.planes[0];
    // One short dimension is enough to fall back to 1. A plane of 1920x4 would otherwise have no
    // block at all, and ReducedDistance would divide by zero.
    return luma.width >= 8 && luma.height >= 8 ? 8 : 1;
}

void BeginReducedLuma(const FrameFormat& format, ReducedLuma& reduced)
{
    const PlaneGeometry& luma = format.planes[0];
    const int64_t side = ReducedBlockSide(format);
    reduced.blocks = (luma.width / side) * (luma.height / side);
    reduced.bytesPerSample = format.bytesPerSample;
    reduced.means.resize(static_cast<size_t>(reduced.blocks * format.bytesPerSample));
}

void ReduceBlockRows(const uint8_t* rows, const FrameFormat& format, int64_t firstBlockRow, int64_t blockRows,
                     ReducedLuma& reduced)
{
    const PlaneGeometry& luma = format.planes[0];
    const int64_t side = ReducedBlockSide(format);
    if (format.bytesPerSample == 1 && side == 8) {
        // Chosen on the first call and kept for all later ones; the language makes this
        // initialisation safe when several threads arrive together.
        static const BlockMeansKernel kernel = BestBlockMeansKernel();
        const int64_t columns = luma.width / side;
        for (int64_t blockRow = 0; blockRow < blockRows; ++blockRow)
            kernel(rows + blockRow * side * luma.width, luma.width, columns,
                   reduced.means.data() + (firstBlockRow + blockRow) * columns);
        return;
    }
    // Eight 8-bit samples add up to at most 2040, which 16 bits hold.
    if (format.bytesPerSample == 1)
        ReduceRows<uint16_t, 1>(rows, luma, side, firstBlockRow, blockRows, reduced.narrowSums, reduced);
    else
        ReduceRows<uint32_t, 2>(rows, luma, side, firstBlockRow, blockRows, reduced.wideSums, reduced);
}

void ReduceLuma(const uint8_t* frame, const FrameFormat& format, ReducedLuma& reduced)
{
    BeginReducedLuma(format, reduced);
    const PlaneGeometry& luma = format.planes[0];
    ReduceBlockRows(frame + luma.offset, format, 0, luma.height / ReducedBlockSide(format), reduced);
}

double ReducedDistance(const ReducedLuma& a, const ReducedLuma& b)
{
    // The means are samples of the plane's depth, so the measuring kernels
    // sum their squared differences exactly.
    uint16_t bits = 0;
    // The count is in samples, not bytes, and comes from a alone, so b must have been reduced from
    // the same format.
    const uint64_t sse = a.bytesPerSample == 1 ? SumSquaredErrors(a.means.data(), b.means.data(), a.blocks)
                                               : SumSquaredErrors16(a.means.data(), b.means.data(), a.blocks, bits);
    return static_cast<double>(sse) / static_cast<double>(a.blocks);
}
