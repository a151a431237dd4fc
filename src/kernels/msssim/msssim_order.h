#ifndef SEQMETER_KERNELS_MSSSIM_MSSSIM_ORDER_H
#define SEQMETER_KERNELS_MSSSIM_MSSSIM_ORDER_H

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
// Lanes::Load(p) and Store(p) besides the operators; the outputs left after
// the last whole vector are computed on doubles, in the same order.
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

template <typename Lanes>
static void FormulaInLanes(const MsssimMoments& m, int64_t count, MsssimConstants constants, double* cs, double* ssim)
{
    const Lanes c1(constants.c1);
    const Lanes c2(constants.c2);
    int64_t j = 0;
    for (; j + Lanes::kCount <= count; j += Lanes::kCount) {
        Lanes csLanes(0.0);
        Lanes ssimLanes(0.0);
        FormulaInOrder<Lanes>(Lanes::Load(m.mx + j), Lanes::Load(m.my + j), Lanes::Load(m.mxx + j),
                              Lanes::Load(m.myy + j), Lanes::Load(m.mxy + j), c1, c2, csLanes, ssimLanes);
        csLanes.Store(cs + j);
        ssimLanes.Store(ssim + j);
    }
    for (; j < count; ++j)
        FormulaInOrder<double>(m.mx[j], m.my[j], m.mxx[j], m.myy[j], m.mxy[j], constants.c1, constants.c2, cs[j],
                               ssim[j]);
}

#endif
