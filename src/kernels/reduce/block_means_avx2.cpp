/*
 * Averages 8x8 blocks of samples four at a time and leaves the last blocks, up to three, to the
 * SSE2 kernel.
 */
#include <immintrin.h>

#include "kernels/reduce/block_means_kernels.h"

void BlockMeans8x8Avx2(const uint8_t* rows, int64_t stride, int64_t count, uint8_t* means)
{
    // As the SSE2 kernel, four blocks at a time.
    const __m256i zero = _mm256_setzero_si256();
    // Half of 64, so the shift by 6 rounds: a sum of 96, a mean of 1.5, gives 128 >> 6 = 2.
    const __m256i half = _mm256_set1_epi64x(32);
    int64_t block = 0;
    for (; count - block >= 4; block += 4) {
        const uint8_t* const top = rows + block * 8;
        __m256i sums = zero;
        // Against zero, sad adds each run of eight bytes into its own 64-bit lane, so each lane
        // gathers one block.
        for (int64_t y = 0; y < 8; ++y)
            sums = _mm256_add_epi64(
                sums, _mm256_sad_epu8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(top + y * stride)), zero));
        sums = _mm256_srli_epi64(_mm256_add_epi64(sums, half), 6);
        // Words 0, 4, 8 and 12 are the low ends of the four lanes.
        means[block] = static_cast<uint8_t>(_mm256_extract_epi16(sums, 0));
        means[block + 1] = static_cast<uint8_t>(_mm256_extract_epi16(sums, 4));
        means[block + 2] = static_cast<uint8_t>(_mm256_extract_epi16(sums, 8));
        means[block + 3] = static_cast<uint8_t>(_mm256_extract_epi16(sums, 12));
    }
    BlockMeans8x8Sse2(rows + block * 8, stride, count - block, means + block);
}
