/*
 * Runs the shared filter and formula templates of msssim_order.h on two doubles at a time. Lanes
 * gives the templates their loads, stores and arithmetic, and the kernels only pass it as the
 * type. An odd output at the end of a filtered row is computed on plain doubles.
 */
#include <emmintrin.h>

#include "kernels/msssim/msssim_kernels.h"
#include "kernels/msssim/msssim_order.h"

namespace {

// Two doubles, with the operators the order is written in.
struct Lanes {
    // With two lanes, FormulaInLanes keeps two vectors of sums: the first for j % 4 of 0 and 1,
    // the second for 2 and 3.
    static constexpr int64_t kCount = 2;
    __m128d v;
    Lanes() : v(_mm_setzero_pd()) {}
    explicit Lanes(double value) : v(_mm_set1_pd(value)) {}
    Lanes(__m128d value) : v(value) {}
    static Lanes Load(const double* p) { return _mm_loadu_pd(p); }
    void Store(double* p) const { _mm_storeu_pd(p, v); }
};
Lanes operator+(Lanes a, Lanes b) { return _mm_add_pd(a.v, b.v); }
Lanes operator-(Lanes a, Lanes b) { return _mm_sub_pd(a.v, b.v); }
Lanes operator*(Lanes a, Lanes b) { return _mm_mul_pd(a.v, b.v); }
Lanes operator/(Lanes a, Lanes b) { return _mm_div_pd(a.v, b.v); }

}  // namespace

void MsssimRowSse2(const double* in, int64_t count, double* out)
{
    FilterRowInLanes<Lanes>(in, count, out);
}

void MsssimColumnSse2(const double* const rows[kMsssimWindow], int64_t count, double* out)
{
    FilterColumnInLanes<Lanes>(rows, count, out);
}

void MsssimColumnPairSse2(const double* const rows[kMsssimWindow + 1], int64_t count, double* out0, double* out1)
{
    FilterColumnPairInLanes<Lanes>(rows, count, out0, out1);
}

MsssimRowSums MsssimFormulaSse2(const MsssimMoments& moments, int64_t count, MsssimConstants constants)
{
    // The formula still steps by four positions: a count of 7 leaves 3 to the doubles here, where
    // the filters leave 1.
    return FormulaInLanes<Lanes>(moments, count, constants);
}
