/*
 * Averages each 8x8 block with plain loops, as the scalar reference.
 */
#include "kernels/reduce/block_means_kernels.h"

void BlockMeans8x8C(const uint8_t* rows, int64_t stride, int64_t count, uint8_t* means)
{
    for (int64_t block = 0; block < count; ++block) {
        uint32_t sum = 0;
        for (int64_t y = 0; y < 8; ++y)
            for (int64_t x = 0; x < 8; ++x)
                sum += rows[y * stride + block * 8 + x];
        // At most (64 * 255 + 32) / 64 = 255, which fits the byte.
        means[block] = static_cast<uint8_t>((sum + 32) / 64);
    }
}
