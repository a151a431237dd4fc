#include "kernels/reduce/block_means_kernels.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "../guarded_buffer.h"

namespace {

// Eight rows of blocks blocks, stride bytes apart, the last row ending at an
// inaccessible page: a kernel that reads past its last block faults.
struct BlockRows {
    BlockRows(int64_t blocks, int64_t rowStride)
        : stride(rowStride), buffer(static_cast<size_t>(7 * rowStride + blocks * 8))
    {
    }
    int64_t stride;
    GuardedBuffer buffer;
};

std::vector<uint8_t> Means(BlockMeansKernel kernel, const BlockRows& rows, int64_t blocks)
{
    std::vector<uint8_t> means(static_cast<size_t>(blocks) + 1, 0xa5);
    kernel(rows.buffer.data, rows.stride, blocks, means.data());
    EXPECT_EQ(means.back(), 0xa5) << "wrote past the last mean";
    means.pop_back();
    return means;
}

TEST(BlockMeansKernels, EveryVariantGivesTheReferenceBytes)
{
    std::mt19937 random(7);
    for (const int64_t blocks : {0, 1, 2, 3, 4, 5, 7, 8, 9, 33, 240}) {
        for (const int64_t padding : {0, 1, 13}) {
            const int64_t stride = blocks * 8 + padding;
            BlockRows rows(blocks, stride);
            const size_t size = static_cast<size_t>(7 * stride + blocks * 8);
            for (size_t i = 0; i < size; ++i)
                rows.buffer.data[i] = static_cast<uint8_t>(random());
            const std::vector<uint8_t> expected = Means(BlockMeans8x8C, rows, blocks);
            for (const BlockMeansVariant& variant : RunnableBlockMeansVariants()) {
                SCOPED_TRACE(std::string(variant.name) + ", " + std::to_string(blocks) + " blocks, stride " +
                             std::to_string(stride));
                EXPECT_EQ(Means(variant.kernel, rows, blocks), expected);
            }
        }
    }
}

TEST(BlockMeansKernels, RoundingAndTheLargestSums)
{
    // Each block one value throughout but for its first sample: a sum of
    // 63 * value + first, worked out by hand to the rounded mean.
    struct Case {
        uint8_t value;
        uint8_t first;
        uint8_t mean;
    };
    const Case cases[] = {
        {0, 31, 0},       // 31 / 64 = 0.48
        {0, 32, 1},       // 32 / 64 = 0.5 rounds up
        {1, 31, 1},       // 94 / 64 = 1.47
        {255, 255, 255},  // the largest sum, 16320
        {255, 0, 251},    // 16065 / 64 = 251.02
        {128, 95, 127},   // 8159 / 64 = 127.48
        {128, 96, 128},   // 8160 / 64 = 127.5 rounds up
    };
    for (const BlockMeansVariant& variant : RunnableBlockMeansVariants()) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(variant.name) + ": value " + std::to_string(c.value) + ", first " +
                         std::to_string(c.first));
            const int64_t blocks = 6;
            BlockRows rows(blocks, blocks * 8);
            for (int64_t i = 0; i < 8 * blocks * 8; ++i)
                rows.buffer.data[i] = c.value;
            for (int64_t b = 0; b < blocks; ++b)
                rows.buffer.data[b * 8] = c.first;
            EXPECT_EQ(Means(variant.kernel, rows, blocks), std::vector<uint8_t>(blocks, c.mean));
        }
    }
}

}  // namespace
