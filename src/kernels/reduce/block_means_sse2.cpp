#include <emmintrin.h>

#include "kernels/reduce/block_means_kernels.h"

void BlockMeans8x8Sse2(const uint8_t* rows, int64_t stride, int64_t count, uint8_t* means)
{
    // A sum of absolute differences against zero adds up each 8 bytes of a
    // row into one 64-bit lane: one block's row. A block's 64 samples add
    // up to at most 16320, so the low 16 bits of each lane hold its sum.
    const __m128i zero = _mm_setzero_si128();
    const __m128i half = _mm_set1_epi64x(32);
    int64_t block = 0;
    for (; count - block >= 2; block += 2) {
        const uint8_t* const top = rows + block * 8;
        __m128i sums = zero;
        for (int64_t y = 0; y < 8; ++y)
            sums = _mm_add_epi64(
                sums, _mm_sad_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(top + y * stride)), zero));
        sums = _mm_srli_epi64(_mm_add_epi64(sums, half), 6);
        means[block] = static_cast<uint8_t>(_mm_cvtsi128_si32(sums));
        means[block + 1] = static_cast<uint8_t>(_mm_extract_epi16(sums, 4));
    }
    BlockMeans8x8C(rows + block * 8, stride, count - block, means + block);
}
