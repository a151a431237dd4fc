#ifndef SEQMETER_KERNELS_MSSSIM_MSSSIM_ORDER_H
#define SEQMETER_KERNELS_MSSSIM_MSSSIM_ORDER_H

#include <cstddef>

#include "kernels/msssim/msssim_kernels.h"

// The one order of operations of each output, written once for a value type
// that is a double or a vector of them: the scalar reference calls these on
// doubles, the vector kernels on their lanes, and on doubles for the outputs
// left after their vectors. Tap(k) gives the k-th of the 11 inputs.
// Static: each kernel's file keeps its own copies, built for its own
// instruction set, which the linker could otherwise swap for another's.
template <typename Value, typename Tap>
static Value FilterInOrder(const Tap& tap)
{
    Value out = Value(kMsssimTaps[0]) * (tap(0) + tap(10));
    out = out + Value(kMsssimTaps[1]) * (tap(1) + tap(9));
    out = out + Value(kMsssimTaps[2]) * (tap(2) + tap(8));
    out = out + Value(kMsssimTaps[3]) * (tap(3) + tap(7));
    out = out + Value(kMsssimTaps[4]) * (tap(4) + tap(6));
    return out + Value(kMsssimTaps[5]) * tap(5);
}

template <typename Value>
static void FormulaInOrder(Value mx, Value my, Value mxx, Value myy, Value mxy, Value c1, Value c2, Value& cs, Value& ssim)
{
    const Value mxmx = mx * mx;
    const Value mymy = my * my;
    const Value mxmy = mx * my;
    const Value vx = mxx - mxmx;
    const Value vy = myy - mymy;
    const Value cov = mxy - mxmy;
    const Value two(2.0);
    cs = (two * cov + c2) / ((vx + vy) + c2);
    ssim = ((two * mxmy + c1) / ((mxmx + mymy) + c1)) * cs;
}

// The kernels over a vector type Lanes of Lanes::kCount doubles, with
// Lanes::Load(p) and Store(p) besides the operators, and zeros when made
// without a value; the outputs left after the last whole vector are
// computed on doubles, in the same order.
template <typename Lanes>
static void FilterRowInLanes(const double* in, int64_t count, double* out)
{
    int64_t j = 0;
    for (; j + Lanes::kCount <= count; j += Lanes::kCount)
        FilterInOrder<Lanes>([in, j](int k) { return Lanes::Load(in + j + k); }).Store(out + j);
    for (; j < count; ++j)
        out[j] = FilterInOrder<double>([in, j](int k) { return in[j + k]; });
}

template <typename Lanes>
static void FilterColumnInLanes(const double* const rows[kMsssimWindow], int64_t count, double* out)
{
    int64_t j = 0;
    for (; j + Lanes::kCount <= count; j += Lanes::kCount)
        FilterInOrder<Lanes>([rows, j](int k) { return Lanes::Load(rows[k] + j); }).Store(out + j);
    for (; j < count; ++j)
        out[j] = FilterInOrder<double>([rows, j](int k) { return rows[k][j]; });
}

// Both rows' outputs from one load of each of the 12 rows.
template <typename Lanes>
static void FilterColumnPairInLanes(const double* const rows[kMsssimWindow + 1], int64_t count, double* out0,
                                    double* out1)
{
    int64_t j = 0;
    for (; j + Lanes::kCount <= count; j += Lanes::kCount) {
        const Lanes v[kMsssimWindow + 1] = {
            Lanes::Load(rows[0] + j), Lanes::Load(rows[1] + j), Lanes::Load(rows[2] + j),
            Lanes::Load(rows[3] + j), Lanes::Load(rows[4] + j), Lanes::Load(rows[5] + j),
            Lanes::Load(rows[6] + j), Lanes::Load(rows[7] + j), Lanes::Load(rows[8] + j),
            Lanes::Load(rows[9] + j), Lanes::Load(rows[10] + j), Lanes::Load(rows[11] + j),
        };
        FilterInOrder<Lanes>([&v](int k) { return v[k]; }).Store(out0 + j);
        FilterInOrder<Lanes>([&v](int k) { return v[k + 1]; }).Store(out1 + j);
    }
    for (; j < count; ++j) {
        out0[j] = FilterInOrder<double>([rows, j](int k) { return rows[k][j]; });
        out1[j] = FilterInOrder<double>([rows, j](int k) { return rows[k + 1][j]; });
    }
}

// Positions from j on, one at a time, into the four running sums, which
// are then added up.
static inline MsssimRowSums FormulaTail(const MsssimMoments& m, int64_t j, int64_t count, MsssimConstants constants,
                                        double cs[4], double ssim[4])
{
    for (; j < count; ++j) {
        double csValue = 0;
        double ssimValue = 0;
        FormulaInOrder<double>(m.mx[j], m.my[j], m.mxx[j], m.myy[j], m.mxy[j], constants.c1, constants.c2, csValue,
                               ssimValue);
        cs[j % 4] += csValue;
        ssim[j % 4] += ssimValue;
    }
    return {(cs[0] + cs[1]) + (cs[2] + cs[3]), (ssim[0] + ssim[1]) + (ssim[2] + ssim[3])};
}

// Lanes of kCount 2 or 4 hold the running sums j % 4 in order: four lanes
// one vector, two lanes two vectors.
template <typename Lanes>
static MsssimRowSums FormulaInLanes(const MsssimMoments& m, int64_t count, MsssimConstants constants)
{
    constexpr size_t kVectors = static_cast<size_t>(4 / Lanes::kCount);
    const Lanes c1(constants.c1);
    const Lanes c2(constants.c2);
    Lanes csSums[kVectors];  // zeros
    Lanes ssimSums[kVectors];
    int64_t j = 0;
    for (; j + 4 <= count; j += 4) {
        for (size_t v = 0; v < kVectors; ++v) {
            const int64_t at = j + static_cast<int64_t>(v) * Lanes::kCount;
            Lanes csLanes(0.0);
            Lanes ssimLanes(0.0);
            FormulaInOrder<Lanes>(Lanes::Load(m.mx + at), Lanes::Load(m.my + at), Lanes::Load(m.mxx + at),
                                  Lanes::Load(m.myy + at), Lanes::Load(m.mxy + at), c1, c2, csLanes, ssimLanes);
            csSums[v] = csSums[v] + csLanes;
            ssimSums[v] = ssimSums[v] + ssimLanes;
        }
    }
    double cs[4];
    double ssim[4];
    for (size_t v = 0; v < kVectors; ++v) {
        csSums[v].Store(cs + static_cast<int64_t>(v) * Lanes::kCount);
        ssimSums[v].Store(ssim + static_cast<int64_t>(v) * Lanes::kCount);
    }
    return FormulaTail(m, j, count, constants, cs, ssim);
}

#endif
