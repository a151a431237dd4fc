/*
 * Runs the shared filter and formula templates of msssim_order.h on four doubles at a time. Lanes
 * supplies the loads, stores and arithmetic the templates ask for, and the four kernels only pass
 * it as the type. Outputs after the last whole group of four are computed by the same templates on
 * plain doubles.
 */
#include <immintrin.h>

#include "kernels/msssim/msssim_kernels.h"
#include "kernels/msssim/msssim_order.h"

namespace {

// Four doubles, with the operators the order is written in.
struct Lanes {
    // FormulaInLanes divides 4 by this, so here a single vector holds all four running sums.
    static constexpr int64_t kCount = 4;
    __m256d v;
    Lanes() : v(_mm256_setzero_pd()) {}
    explicit Lanes(double value) : v(_mm256_set1_pd(value)) {}
    // Not explicit, so that the operators and Load can return an intrinsic's result directly.
    Lanes(__m256d value) : v(value) {}
    // Unaligned, because the row filter loads from in + j + k for each k from 0 to 10.
    static Lanes Load(const double* p) { return _mm256_loadu_pd(p); }
    void Store(double* p) const { _mm256_storeu_pd(p, v); }
};
Lanes operator+(Lanes a, Lanes b) { return _mm256_add_pd(a.v, b.v); }
Lanes operator-(Lanes a, Lanes b) { return _mm256_sub_pd(a.v, b.v); }
Lanes operator*(Lanes a, Lanes b) { return _mm256_mul_pd(a.v, b.v); }
Lanes operator/(Lanes a, Lanes b) { return _mm256_div_pd(a.v, b.v); }

}  // namespace

void MsssimRowAvx2(const double* in, int64_t count, double* out)
{
    FilterRowInLanes<Lanes>(in, count, out);
}

void MsssimColumnAvx2(const double* const rows[kMsssimWindow], int64_t count, double* out)
{
    FilterColumnInLanes<Lanes>(rows, count, out);
}

void MsssimColumnPairAvx2(const double* const rows[kMsssimWindow + 1], int64_t count, double* out0, double* out1)
{
    FilterColumnPairInLanes<Lanes>(rows, count, out0, out1);
}

MsssimRowSums MsssimFormulaAvx2(const MsssimMoments& moments, int64_t count, MsssimConstants constants)
{
    return FormulaInLanes<Lanes>(moments, count, constants);
}
