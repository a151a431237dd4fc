/*
 * Sums squared differences with 128-bit vectors, 16 samples a step for 8-bit data and 8 for 16-bit
 * data. The 8-bit kernel collects 32-bit partial sums and folds them into two 64-bit lanes after
 * each block; the 16-bit kernel folds its squares at once. Both leave the samples short of a whole
 * vector to the scalar kernels. The AVX2 kernels call these for their own remainders and share
 * OrOfWords.
 */
#include <emmintrin.h>

#include "kernels/psnr/sse_kernels.h"

namespace {

// Adds the four unsigned 32-bit lanes of partial into the two 64-bit lanes of total.
__m128i FoldLanes(__m128i total, __m128i partial)
{
    const __m128i zero = _mm_setzero_si128();
    // Pairing each lane with a zero makes it an unsigned 64-bit number, so sums above 2^31 are not
    // taken as negative.
    total = _mm_add_epi64(total, _mm_unpacklo_epi32(partial, zero));
    return _mm_add_epi64(total, _mm_unpackhi_epi32(partial, zero));
}

}  // namespace

uint16_t OrOfWords(__m128i words)
{
    // Each step ORs the upper half of what is left onto the lower, from 128 bits to 64, 32 and 16;
    // the cast drops the bits above.
    words = _mm_or_si128(words, _mm_unpackhi_epi64(words, words));
    words = _mm_or_si128(words, _mm_srli_epi64(words, 32));
    words = _mm_or_si128(words, _mm_srli_epi32(words, 16));
    return static_cast<uint16_t>(_mm_cvtsi128_si32(words));
}

uint64_t SumSquaredErrorsSse2(const uint8_t* org, const uint8_t* rec, int64_t count)
{
    const __m128i zero = _mm_setzero_si128();
    __m128i total = zero;
    int64_t i = 0;
    while (count - i >= 16) {
        // Only whole vectors: 50 samples left give a block of 48, and 2 go to the scalar kernel.
        int64_t blockEnd = i + ((count - i) & ~int64_t{15});
        if (blockEnd - i > kSse2BlockSamples)
            blockEnd = i + kSse2BlockSamples;
        // Starts from zero in each block, as the bound on kLaneSteps counts from an empty lane.
        __m128i partial = zero;
        for (; i < blockEnd; i += 16) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(org + i));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rec + i));
            // Whichever subtraction would go below 0 gives 0, so the OR leaves the absolute
            // difference.
            const __m128i difference = _mm_or_si128(_mm_subs_epu8(a, b), _mm_subs_epu8(b, a));
            const __m128i low = _mm_unpacklo_epi8(difference, zero);
            const __m128i high = _mm_unpackhi_epi8(difference, zero);
            // Widened to 16 bits, a difference is at most 255, so the signed multiply is exact;
            // madd also adds neighbouring squares into one 32-bit lane.
            partial = _mm_add_epi32(partial, _mm_madd_epi16(low, low));
            partial = _mm_add_epi32(partial, _mm_madd_epi16(high, high));
        }
        total = FoldLanes(total, partial);
    }
    // Adds the upper lane to the lower, the one read out next.
    total = _mm_add_epi64(total, _mm_unpackhi_epi64(total, total));
    const auto sum = static_cast<uint64_t>(_mm_cvtsi128_si64(total));
    return sum + SumSquaredErrorsC(org + i, rec + i, count - i);
}

uint64_t SumSquaredErrors16Sse2(const uint8_t* org, const uint8_t* rec, int64_t count, uint16_t& sampleBits)
{
    const __m128i zero = _mm_setzero_si128();
    __m128i total = zero;
    __m128i bits = zero;
    int64_t i = 0;
    for (; count - i >= 8; i += 8) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(org + 2 * i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rec + 2 * i));
        // Taken from the samples themselves, before the difference loses their high bits.
        bits = _mm_or_si128(bits, _mm_or_si128(a, b));
        const __m128i difference = _mm_or_si128(_mm_subs_epu16(a, b), _mm_subs_epu16(b, a));
        // A square of up to 65535^2 needs all 32 bits: its halves come from
        // two multiplies, and the squares go straight into 64-bit lanes.
        const __m128i low = _mm_mullo_epi16(difference, difference);
        const __m128i high = _mm_mulhi_epu16(difference, difference);
        // Interleaving puts each low half beneath its high half, which makes four whole 32-bit
        // squares per vector.
        const __m128i squares0 = _mm_unpacklo_epi16(low, high);
        const __m128i squares1 = _mm_unpackhi_epi16(low, high);
        total = FoldLanes(total, squares0);
        total = FoldLanes(total, squares1);
    }
    total = _mm_add_epi64(total, _mm_unpackhi_epi64(total, total));
    const auto sum = static_cast<uint64_t>(_mm_cvtsi128_si64(total));
    sampleBits = static_cast<uint16_t>(sampleBits | OrOfWords(bits));
    // At most 7 samples are left, and their bits are ORed into sampleBits too.
    return sum + SumSquaredErrors16C(org + 2 * i, rec + 2 * i, count - i, sampleBits);
}
