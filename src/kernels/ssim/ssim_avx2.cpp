#include <immintrin.h>

#include "kernels/ssim/ssim_kernels.h"
#include "kernels/ssim/ssim_window.h"

namespace {

// Exact for unsigned 64-bit lanes below 2^52: the bits of 2^52 + x as a double.
__m256d Uint52ToDouble(__m256i value)
{
    const __m256i magic = _mm256_set1_epi64x(0x4330000000000000);
    return _mm256_sub_pd(_mm256_castsi256_pd(_mm256_or_si256(value, magic)), _mm256_castsi256_pd(magic));
}

// hadd_epi32 works within 128-bit halves; this puts its results in block order.
__m256i InBlockOrder(__m256i interleaved)
{
    return _mm256_permutevar8x32_epi32(interleaved, _mm256_setr_epi32(0, 1, 4, 5, 2, 3, 6, 7));
}

// Stores the two halves of eight 32-bit block sums, in block order, as the
// doubles of four blocks each.
void StoreFourEach(__m256i ordered, double* first, double* second)
{
    _mm256_storeu_pd(first, _mm256_cvtepi32_pd(_mm256_castsi256_si128(ordered)));
    _mm256_storeu_pd(second, _mm256_cvtepi32_pd(_mm256_extracti128_si256(ordered, 1)));
}

}  // namespace

void SsimBlocks8Avx2(const uint8_t* org, const uint8_t* rec, int64_t stride, int64_t count, const SsimBlockRow& sums)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i ones = _mm256_set1_epi16(1);
    int64_t block = 0;
    // Four blocks, sixteen columns, at a time, widened to 16 bits in column
    // order. Column sums of four rows stay below 1021, the 32-bit pair sums
    // of squares below 2^21.
    for (; block + 4 <= count; block += 4) {
        __m256i columnsA = zero;
        __m256i columnsB = zero;
        __m256i squares = zero;
        __m256i products = zero;
        for (int64_t row = 0; row < 4; ++row) {
            const __m256i a = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(org + row * stride + 4 * block)));
            const __m256i b = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(rec + row * stride + 4 * block)));
            columnsA = _mm256_add_epi16(columnsA, a);
            columnsB = _mm256_add_epi16(columnsB, b);
            squares = _mm256_add_epi32(squares, _mm256_add_epi32(_mm256_madd_epi16(a, a), _mm256_madd_epi16(b, b)));
            products = _mm256_add_epi32(products, _mm256_madd_epi16(a, b));
        }
        // Pair sums, then pairs of pairs: [s1 b0 b1, s2 b0 b1 | s1 b2 b3, s2 b2 b3].
        const __m256i firsts = _mm256_hadd_epi32(_mm256_madd_epi16(columnsA, ones), _mm256_madd_epi16(columnsB, ones));
        StoreFourEach(InBlockOrder(firsts), sums.s1 + block, sums.s2 + block);
        StoreFourEach(InBlockOrder(_mm256_hadd_epi32(squares, products)), sums.ss + block, sums.s12 + block);
    }
    const SsimBlockRow rest{sums.s1 + block, sums.s2 + block, sums.ss + block, sums.s12 + block};
    SsimBlocks8Sse2(org + 4 * block, rec + 4 * block, stride, count - block, rest);
}

void SsimBlocks16Avx2(const uint8_t* org, const uint8_t* rec, int64_t stride, int64_t count, const SsimBlockRow& sums)
{
    const __m256i zero = _mm256_setzero_si256();
    int64_t block = 0;
    // Four blocks, sixteen 16-bit columns, at a time. unpack works within
    // 128-bit halves, so the squares come as [b0 | b2] and [b1 | b3]; each
    // goes into 64-bit lanes, as products reach 2^32.
    for (; block + 4 <= count; block += 4) {
        __m256i columnsA[2] = {zero, zero};
        __m256i columnsB[2] = {zero, zero};
        __m256i squares[2] = {zero, zero};
        __m256i products[2] = {zero, zero};
        const auto addProducts = [&](__m256i x, __m256i y, __m256i* total) {
            const __m256i low = _mm256_mullo_epi16(x, y);
            const __m256i high = _mm256_mulhi_epu16(x, y);
            const __m256i evenBlocks = _mm256_unpacklo_epi16(low, high);
            const __m256i oddBlocks = _mm256_unpackhi_epi16(low, high);
            total[0] = _mm256_add_epi64(total[0], _mm256_add_epi64(_mm256_unpacklo_epi32(evenBlocks, zero),
                                                                   _mm256_unpackhi_epi32(evenBlocks, zero)));
            total[1] = _mm256_add_epi64(total[1], _mm256_add_epi64(_mm256_unpacklo_epi32(oddBlocks, zero),
                                                                   _mm256_unpackhi_epi32(oddBlocks, zero)));
        };
        for (int64_t row = 0; row < 4; ++row) {
            const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(org + row * stride + 8 * block));
            const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rec + row * stride + 8 * block));
            // Columns 0-7 and 8-15 widened to 32 bits.
            columnsA[0] = _mm256_add_epi32(columnsA[0], _mm256_cvtepu16_epi32(_mm256_castsi256_si128(a)));
            columnsA[1] = _mm256_add_epi32(columnsA[1], _mm256_cvtepu16_epi32(_mm256_extracti128_si256(a, 1)));
            columnsB[0] = _mm256_add_epi32(columnsB[0], _mm256_cvtepu16_epi32(_mm256_castsi256_si128(b)));
            columnsB[1] = _mm256_add_epi32(columnsB[1], _mm256_cvtepu16_epi32(_mm256_extracti128_si256(b, 1)));
            addProducts(a, a, squares);
            addProducts(b, b, squares);
            addProducts(a, b, products);
        }
        // [c0+c1, c2+c3, c8+c9, c10+c11 | c4+c5, c6+c7, c12+c13, c14+c15] for
        // each side, then once more: [a b0, a b2, b b0, b b2 | a b1, a b3, b b1, b b3].
        const __m256i pairsA = _mm256_hadd_epi32(columnsA[0], columnsA[1]);
        const __m256i pairsB = _mm256_hadd_epi32(columnsB[0], columnsB[1]);
        const __m256i blocks = _mm256_permutevar8x32_epi32(_mm256_hadd_epi32(pairsA, pairsB),
                                                           _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
        StoreFourEach(blocks, sums.s1 + block, sums.s2 + block);
        // [b0, b2] halves and [b1, b3] halves, per 128-bit half: add the halves
        // and interleave into block order.
        const auto store64 = [&](const __m256i* total, double* out) {
            const __m256i summed = _mm256_add_epi64(_mm256_unpacklo_epi64(total[0], total[1]),
                                                    _mm256_unpackhi_epi64(total[0], total[1]));
            _mm256_storeu_pd(out, Uint52ToDouble(summed));
        };
        store64(squares, sums.ss + block);
        store64(products, sums.s12 + block);
    }
    const SsimBlockRow rest{sums.s1 + block, sums.s2 + block, sums.ss + block, sums.s12 + block};
    SsimBlocks16Sse2(org + 8 * block, rec + 8 * block, stride, count - block, rest);
}

double SsimWindowsAvx2(const SsimBlockRow& above, const SsimBlockRow& below, int64_t count, SsimConstants constants)
{
    const __m256d c1 = _mm256_set1_pd(constants.c1);
    const __m256d c2 = _mm256_set1_pd(constants.c2);
    const __m256d two = _mm256_set1_pd(2.0);
    const __m256d sixtyFour = _mm256_set1_pd(64.0);
    // Lane j is running sum j: it takes windows 4k + j.
    __m256d partial = _mm256_setzero_pd();
    const auto window = [&](const double* top, const double* bottom, int64_t at) {
        return _mm256_add_pd(_mm256_add_pd(_mm256_loadu_pd(top + at), _mm256_loadu_pd(top + at + 1)),
                             _mm256_add_pd(_mm256_loadu_pd(bottom + at), _mm256_loadu_pd(bottom + at + 1)));
    };
    int64_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m256d s1 = window(above.s1, below.s1, i);
        const __m256d s2 = window(above.s2, below.s2, i);
        const __m256d ss = window(above.ss, below.ss, i);
        const __m256d s12 = window(above.s12, below.s12, i);
        const __m256d s1s1 = _mm256_mul_pd(s1, s1);
        const __m256d s2s2 = _mm256_mul_pd(s2, s2);
        const __m256d s1s2 = _mm256_mul_pd(s1, s2);
        const __m256d vars = _mm256_sub_pd(_mm256_sub_pd(_mm256_mul_pd(ss, sixtyFour), s1s1), s2s2);
        const __m256d covar = _mm256_sub_pd(_mm256_mul_pd(s12, sixtyFour), s1s2);
        const __m256d numerator =
            _mm256_mul_pd(_mm256_add_pd(_mm256_mul_pd(s1s2, two), c1), _mm256_add_pd(_mm256_mul_pd(covar, two), c2));
        const __m256d denominator =
            _mm256_mul_pd(_mm256_add_pd(_mm256_add_pd(s1s1, s2s2), c1), _mm256_add_pd(vars, c2));
        partial = _mm256_add_pd(partial, _mm256_div_pd(numerator, denominator));
    }
    double sums[4];
    _mm256_storeu_pd(sums, partial);
    for (; i < count; ++i)
        sums[i % 4] += SsimOfWindow(above, below, i, constants);
    return (sums[0] + sums[1]) + (sums[2] + sums[3]);
}
