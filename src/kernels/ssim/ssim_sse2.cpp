/*
 * Computes the same block and window sums as the scalar code, two lanes at a time. The block
 * kernels take two blocks per step, keep sums per column or per pair of columns over four rows,
 * and fold them into one double per block at the end. What does not fill a step goes to the C
 * kernels, or to SsimOfWindow for windows. Results must match the scalar ones bit for bit, so lane
 * layout and order of additions are part of the contract.
 */
#include <emmintrin.h>

#include "kernels/ssim/ssim_kernels.h"
#include "kernels/ssim/ssim_window.h"

namespace {

// Exact for unsigned 64-bit lanes below 2^52: the bits of 2^52 + x as a double.
__m128d Uint52ToDouble(__m128i value)
{
    // For x = 5 the OR gives the bits of 2^52 + 5, and subtracting 2^52 leaves 5.0. A value of
    // 2^52 or more would run into the exponent bits; the largest block sum here is below 2^38.
    const __m128i magic = _mm_set1_epi64x(0x4330000000000000);
    return _mm_sub_pd(_mm_castsi128_pd(_mm_or_si128(value, magic)), _mm_castsi128_pd(magic));
}

// The two block sums of four 32-bit lanes each, low block first, as doubles.
void StoreBlockPair(__m128i first, __m128i second, double* out)
{
    // With lanes a0..a3 and b0..b3 this gives [a0+a2, b0+b2, a1+a3, b1+b3]; the shift below then
    // brings the upper two lanes down onto the lower two. The conversion is signed, which is fine
    // as a block sum is at most 16 * 65535 = 1048560.
    __m128i sums = _mm_add_epi32(_mm_unpacklo_epi32(first, second), _mm_unpackhi_epi32(first, second));
    sums = _mm_add_epi32(sums, _mm_srli_si128(sums, 8));
    _mm_storeu_pd(out, _mm_cvtepi32_pd(sums));
}

}  // namespace

void SsimBlocks8Sse2(const uint8_t* org, const uint8_t* rec, int64_t stride, int64_t count, const SsimBlockRow& sums)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i ones = _mm_set1_epi16(1);
    int64_t block = 0;
    // Two blocks, eight columns, at a time. Column sums of four rows stay
    // below 1021, and the 32-bit pair sums of squares below 2^21.
    for (; block + 2 <= count; block += 2) {
        __m128i columnsA = zero;
        __m128i columnsB = zero;
        __m128i squares = zero;
        __m128i products = zero;
        for (int64_t row = 0; row < 4; ++row) {
            // Loads exactly 8 bytes, the width of two blocks, so nothing past the second block is
            // read.
            const __m128i a = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(org + row * stride + 4 * block)), zero);
            const __m128i b = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(rec + row * stride + 4 * block)), zero);
            columnsA = _mm_add_epi16(columnsA, a);
            columnsB = _mm_add_epi16(columnsB, b);
            squares = _mm_add_epi32(squares, _mm_add_epi32(_mm_madd_epi16(a, a), _mm_madd_epi16(b, b)));
            products = _mm_add_epi32(products, _mm_madd_epi16(a, b));
        }
        // Pair sums [p0 p1 p2 p3]: block 0 is p0 + p1, block 1 is p2 + p3.
        const auto store = [&](__m128i pairs, double* out) {
            // Pairs [1 2 3 4] become 3 in lane 0 and 7 in lane 2; the odd lanes hold leftovers,
            // which the shuffle drops.
            const __m128i summed = _mm_add_epi32(pairs, _mm_srli_epi64(pairs, 32));
            _mm_storeu_pd(out, _mm_cvtepi32_pd(_mm_shuffle_epi32(summed, _MM_SHUFFLE(2, 0, 2, 0))));
        };
        // Multiplying by ones adds neighbouring 16-bit column sums into 32-bit pairs, the layout
        // store expects.
        store(_mm_madd_epi16(columnsA, ones), sums.s1 + block);
        store(_mm_madd_epi16(columnsB, ones), sums.s2 + block);
        store(squares, sums.ss + block);
        store(products, sums.s12 + block);
    }
    // At most one block is left. The sums advance by one entry per block, the samples by 4 bytes.
    const SsimBlockRow rest{sums.s1 + block, sums.s2 + block, sums.ss + block, sums.s12 + block};
    SsimBlocks8C(org + 4 * block, rec + 4 * block, stride, count - block, rest);
}

void SsimBlocks16Sse2(const uint8_t* org, const uint8_t* rec, int64_t stride, int64_t count, const SsimBlockRow& sums)
{
    const __m128i zero = _mm_setzero_si128();
    int64_t block = 0;
    // Two blocks, eight 16-bit columns, at a time. Products reach 2^32, so
    // they are added in 64-bit lanes: each accumulator holds one block as
    // two halves.
    for (; block + 2 <= count; block += 2) {
        __m128i columnsA[2] = {zero, zero};
        __m128i columnsB[2] = {zero, zero};
        __m128i squares[2] = {zero, zero};
        __m128i products[2] = {zero, zero};
        const auto addProducts = [&](__m128i x, __m128i y, __m128i* total) {
            // The full unsigned product is built from its two halves: 65535 * 65535 = 0xFFFE0001
            // comes as low 0x0001 and high 0xFFFE. The madd used for 8-bit samples would read
            // 65535 as -1.
            const __m128i low = _mm_mullo_epi16(x, y);
            const __m128i high = _mm_mulhi_epu16(x, y);
            // Columns 0-3 are block 0 and columns 4-7 block 1, so splitting low from high also
            // splits the blocks.
            const __m128i first = _mm_unpacklo_epi16(low, high);
            const __m128i second = _mm_unpackhi_epi16(low, high);
            // Interleaving with zero widens each product to 64 bits. Lane 0 then collects columns
            // 0 and 2, lane 1 columns 1 and 3.
            total[0] = _mm_add_epi64(total[0], _mm_add_epi64(_mm_unpacklo_epi32(first, zero), _mm_unpackhi_epi32(first, zero)));
            total[1] = _mm_add_epi64(total[1], _mm_add_epi64(_mm_unpacklo_epi32(second, zero), _mm_unpackhi_epi32(second, zero)));
        };
        for (int64_t row = 0; row < 4; ++row) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(org + row * stride + 8 * block));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rec + row * stride + 8 * block));
            // Four rows of 65535 make 262140, too much for 16 bits, so columns are widened before
            // adding.
            columnsA[0] = _mm_add_epi32(columnsA[0], _mm_unpacklo_epi16(a, zero));
            columnsA[1] = _mm_add_epi32(columnsA[1], _mm_unpackhi_epi16(a, zero));
            columnsB[0] = _mm_add_epi32(columnsB[0], _mm_unpacklo_epi16(b, zero));
            columnsB[1] = _mm_add_epi32(columnsB[1], _mm_unpackhi_epi16(b, zero));
            addProducts(a, a, squares);
            addProducts(b, b, squares);
            addProducts(a, b, products);
        }
        StoreBlockPair(columnsA[0], columnsA[1], sums.s1 + block);
        StoreBlockPair(columnsB[0], columnsB[1], sums.s2 + block);
        const auto store64 = [&](const __m128i* total, double* out) {
            // Adds the low halves of both totals to their high halves, giving [block 0, block 1].
            const __m128i both = _mm_add_epi64(_mm_unpacklo_epi64(total[0], total[1]), _mm_unpackhi_epi64(total[0], total[1]));
            _mm_storeu_pd(out, Uint52ToDouble(both));
        };
        store64(squares, sums.ss + block);
        store64(products, sums.s12 + block);
    }
    // A block is 4 samples of 2 bytes, hence 8 bytes per block here.
    const SsimBlockRow rest{sums.s1 + block, sums.s2 + block, sums.ss + block, sums.s12 + block};
    SsimBlocks16C(org + 8 * block, rec + 8 * block, stride, count - block, rest);
}

// Windows overlap by one block, so both rows must hold count + 1 entries.
double SsimWindowsSse2(const SsimBlockRow& above, const SsimBlockRow& below, int64_t count, SsimConstants constants)
{
    const __m128d c1 = _mm_set1_pd(constants.c1);
    const __m128d c2 = _mm_set1_pd(constants.c2);
    const __m128d two = _mm_set1_pd(2.0);
    const __m128d sixtyFour = _mm_set1_pd(64.0);
    // Lanes of the two halves are running sums 0, 1 and 2, 3.
    __m128d partial[2] = {_mm_setzero_pd(), _mm_setzero_pd()};
    int64_t i = 0;
    const auto window = [&](const double* top, const double* bottom, int64_t at) {
        // Lane 0 is window at, lane 1 window at + 1; the unaligned load one entry further supplies
        // each window's right-hand block.
        return _mm_add_pd(_mm_add_pd(_mm_loadu_pd(top + at), _mm_loadu_pd(top + at + 1)),
                          _mm_add_pd(_mm_loadu_pd(bottom + at), _mm_loadu_pd(bottom + at + 1)));
    };
    // Stepping by four, not two, keeps i a multiple of 4, so each lane stays tied to one running
    // sum. With count 6 the tail windows 4 and 5 go to sums 0 and 1.
    for (; i + 4 <= count; i += 4) {
        for (int half = 0; half < 2; ++half) {
            const int64_t at = i + 2 * half;
            const __m128d s1 = window(above.s1, below.s1, at);
            const __m128d s2 = window(above.s2, below.s2, at);
            const __m128d ss = window(above.ss, below.ss, at);
            const __m128d s12 = window(above.s12, below.s12, at);
            const __m128d s1s1 = _mm_mul_pd(s1, s1);
            const __m128d s2s2 = _mm_mul_pd(s2, s2);
            const __m128d s1s2 = _mm_mul_pd(s1, s2);
            const __m128d vars = _mm_sub_pd(_mm_sub_pd(_mm_mul_pd(ss, sixtyFour), s1s1), s2s2);
            const __m128d covar = _mm_sub_pd(_mm_mul_pd(s12, sixtyFour), s1s2);
            const __m128d numerator =
                _mm_mul_pd(_mm_add_pd(_mm_mul_pd(s1s2, two), c1), _mm_add_pd(_mm_mul_pd(covar, two), c2));
            // The grouping follows SsimOfWindow term by term. The constants are generally not
            // integers, so adding them earlier could round differently and change the result's
            // last bits.
            const __m128d denominator =
                _mm_mul_pd(_mm_add_pd(_mm_add_pd(s1s1, s2s2), c1), _mm_add_pd(vars, c2));
            partial[half] = _mm_add_pd(partial[half], _mm_div_pd(numerator, denominator));
        }
    }
    double sums[4];
    _mm_storeu_pd(sums, partial[0]);
    _mm_storeu_pd(sums + 2, partial[1]);
    for (; i < count; ++i)
        sums[i % 4] += SsimOfWindow(above, below, i, constants);
    return (sums[0] + sums[1]) + (sums[2] + sums[3]);
}
