/*
 * Sums squared differences with 256-bit vectors, 32 samples a step for 8-bit data and 16 for
 * 16-bit data. The 8-bit kernel gathers in 32-bit lanes and folds them into 64-bit lanes once per
 * block, while the 16-bit kernel folds at every step. Both then add the four lanes together and
 * pass the remaining samples to the SSE2 kernel.
 */
#include <immintrin.h>

#include "kernels/psnr/sse_kernels.h"

namespace {

// Adds the eight unsigned 32-bit lanes of partial into the four 64-bit lanes of total.
__m256i FoldLanes(__m256i total, __m256i partial)
{
    const __m256i zero = _mm256_setzero_si256();
    // Interleaving with zero widens each lane without a sign; the low and high unpacks together
    // take each of the eight lanes once.
    total = _mm256_add_epi64(total, _mm256_unpacklo_epi32(partial, zero));
    return _mm256_add_epi64(total, _mm256_unpackhi_epi32(partial, zero));
}

}  // namespace

uint64_t SumSquaredErrorsAvx2(const uint8_t* org, const uint8_t* rec, int64_t count)
{
    const __m256i zero = _mm256_setzero_si256();
    __m256i total = zero;
    int64_t i = 0;
    while (count - i >= 32) {
        // Rounds the rest down to whole vectors: 100 samples left give a block of 96, and 4 remain
        // for the SSE2 kernel.
        int64_t blockEnd = i + ((count - i) & ~int64_t{31});
        // The cap is a multiple of 32, so the inner loop still stops exactly at blockEnd; without
        // it, partial could wrap on a long frame.
        if (blockEnd - i > kAvx2BlockSamples)
            blockEnd = i + kAvx2BlockSamples;
        __m256i partial = zero;
        for (; i < blockEnd; i += 32) {
            const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(org + i));
            const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rec + i));
            // The subtraction saturates at 0, so one side is 0 and the OR is the absolute
            // difference: 10 and 13 give 0 | 3 = 3.
            const __m256i difference = _mm256_or_si256(_mm256_subs_epu8(a, b), _mm256_subs_epu8(b, a));
            // Unpacking within 128-bit halves mixes the order of the samples,
            // which a sum does not mind.
            const __m256i low = _mm256_unpacklo_epi8(difference, zero);
            const __m256i high = _mm256_unpackhi_epi8(difference, zero);
            partial = _mm256_add_epi32(partial, _mm256_madd_epi16(low, low));
            partial = _mm256_add_epi32(partial, _mm256_madd_epi16(high, high));
        }
        total = FoldLanes(total, partial);
    }
    // Adds the upper 128 bits to the lower, then the upper of the two lanes left to the lower one.
    __m128i half = _mm_add_epi64(_mm256_castsi256_si128(total), _mm256_extracti128_si256(total, 1));
    half = _mm_add_epi64(half, _mm_unpackhi_epi64(half, half));
    const auto sum = static_cast<uint64_t>(_mm_cvtsi128_si64(half));
    // Fewer than 32 samples are left.
    return sum + SumSquaredErrorsSse2(org + i, rec + i, count - i);
}

uint64_t SumSquaredErrors16Avx2(const uint8_t* org, const uint8_t* rec, int64_t count, uint16_t& sampleBits)
{
    const __m256i zero = _mm256_setzero_si256();
    __m256i total = zero;
    __m256i bits = zero;
    int64_t i = 0;
    for (; count - i >= 16; i += 16) {
        // i counts samples of two bytes each, hence the offset 2 * i.
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(org + 2 * i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rec + 2 * i));
        bits = _mm256_or_si256(bits, _mm256_or_si256(a, b));
        const __m256i difference = _mm256_or_si256(_mm256_subs_epu16(a, b), _mm256_subs_epu16(b, a));
        // Each 32-bit square is whole only once both its halves are joined.
        const __m256i low = _mm256_mullo_epi16(difference, difference);
        // A difference of 300 squares to 90000 = 1 * 65536 + 24464, so high holds 1 and low holds
        // 24464.
        const __m256i high = _mm256_mulhi_epu16(difference, difference);
        total = FoldLanes(total, _mm256_unpacklo_epi16(low, high));
        total = FoldLanes(total, _mm256_unpackhi_epi16(low, high));
    }
    __m128i half = _mm_add_epi64(_mm256_castsi256_si128(total), _mm256_extracti128_si256(total, 1));
    half = _mm_add_epi64(half, _mm_unpackhi_epi64(half, half));
    const auto sum = static_cast<uint64_t>(_mm_cvtsi128_si64(half));
    // ORed into what the caller passed in, not assigned over it; the SSE2 call below adds the bits
    // of the remaining samples.
    sampleBits = static_cast<uint16_t>(
        sampleBits | OrOfWords(_mm_or_si128(_mm256_castsi256_si128(bits), _mm256_extracti128_si256(bits, 1))));
    // Fewer than 16 samples are left.
    return sum + SumSquaredErrors16Sse2(org + 2 * i, rec + 2 * i, count - i, sampleBits);
}
