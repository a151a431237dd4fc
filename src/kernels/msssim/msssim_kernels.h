#ifndef SEQMETER_KERNELS_MSSSIM_MSSSIM_KERNELS_H
#define SEQMETER_KERNELS_MSSSIM_MSSSIM_KERNELS_H

#include <cstdint>
#include <vector>

// MS-SSIM filters each scale of a plane with an 11x11 Gaussian window
// (sigma 1.5, normalised to sum 1), as two passes of the 11-tap kernel:
// along each row, and then down the columns of 11 filtered rows. Each output
// is computed in one fixed order of operations, the same in every variant
// and in every vector lane, and nothing is fused into a multiply-add, so
// that every variant gives the bits of the scalar reference on every CPU.

// The normalised taps exp(-(k - 5)^2 / 4.5) / sum, k = 0 ... 10, as the
// shortest decimals of their doubles: no libm decides them.
constexpr double kMsssimTaps[11] = {
    0.0010283800844791099, 0.007598758135239184, 0.03600077212843082, 0.10936068950970002,
    0.2130055377112537,    0.26601172486179436,  0.2130055377112537,  0.10936068950970002,
    0.03600077212843082,   0.007598758135239184, 0.0010283800844791099,
};
constexpr int kMsssimWindow = 11;

// The order of one output: the kernel is symmetric, so the outer pairs are
// added first and each pair's sum weighted once, the smallest weights first:
//   out = ((((g0 (v0 + v10) + g1 (v1 + v9)) + g2 (v2 + v8)) + g3 (v3 + v7)) + g4 (v4 + v6)) + g5 v5

// Filters count outputs along a row: out[j] from in[j] ... in[j + 10].
using MsssimRowKernel = void (*)(const double* in, int64_t count, double* out);

// Filters count outputs down 11 rows, oldest first: out[j] from rows[k][j].
using MsssimColumnKernel = void (*)(const double* const rows[kMsssimWindow], int64_t count, double* out);

// The same for two output rows at once from 12 rows, which share 10 of their
// 11: out0 from rows 0 ... 10, out1 from rows 1 ... 11, each in the order of
// one output, so that a row's values do not depend on its neighbour.
using MsssimColumnPairKernel = void (*)(const double* const rows[kMsssimWindow + 1], int64_t count, double* out0,
                                        double* out1);

// The formula's constants for a peak value L: C1 = (0.01 L)^2, C2 = (0.03 L)^2.
struct MsssimConstants {
    double c1;
    double c2;
};
MsssimConstants MsssimConstantsFor(int64_t peak);

// The windowed means of x, y, x^2, y^2 and x y at count window positions.
struct MsssimMoments {
    const double* mx;
    const double* my;
    const double* mxx;
    const double* myy;
    const double* mxy;
};

// The sums of cs and of ssim over count positions of a window row. Per
// position, in this order:
//   vx = mxx - mx mx, vy = myy - my my, cov = mxy - mx my,
//   cs = (2 cov + C2) / ((vx + vy) + C2),
//   ssim = ((2 mx my + C1) / ((mx mx + my my) + C1)) cs,
// and each is added in four running sums, position j into sum j % 4, which
// are added as (sum0 + sum1) + (sum2 + sum3).
struct MsssimRowSums {
    double cs;
    double ssim;
};
using MsssimFormulaKernel = MsssimRowSums (*)(const MsssimMoments& moments, int64_t count, MsssimConstants constants);

void MsssimRowC(const double* in, int64_t count, double* out);
void MsssimColumnC(const double* const rows[kMsssimWindow], int64_t count, double* out);
void MsssimColumnPairC(const double* const rows[kMsssimWindow + 1], int64_t count, double* out0, double* out1);
MsssimRowSums MsssimFormulaC(const MsssimMoments& moments, int64_t count, MsssimConstants constants);

#ifdef SEQMETER_X86_KERNELS
void MsssimRowSse2(const double* in, int64_t count, double* out);
void MsssimColumnSse2(const double* const rows[kMsssimWindow], int64_t count, double* out);
void MsssimColumnPairSse2(const double* const rows[kMsssimWindow + 1], int64_t count, double* out0, double* out1);
MsssimRowSums MsssimFormulaSse2(const MsssimMoments& moments, int64_t count, MsssimConstants constants);
void MsssimRowAvx2(const double* in, int64_t count, double* out);
void MsssimColumnAvx2(const double* const rows[kMsssimWindow], int64_t count, double* out);
void MsssimColumnPairAvx2(const double* const rows[kMsssimWindow + 1], int64_t count, double* out0, double* out1);
MsssimRowSums MsssimFormulaAvx2(const MsssimMoments& moments, int64_t count, MsssimConstants constants);
#endif

// One instruction set's MS-SSIM kernels.
struct MsssimVariant {
    const char* name;
    MsssimRowKernel row;
    MsssimColumnKernel column;
    MsssimColumnPairKernel columnPair;
    MsssimFormulaKernel formula;
};

// The variants this CPU can run, the scalar reference first, the best last.
std::vector<MsssimVariant> RunnableMsssimVariants();
const MsssimVariant& BestMsssimVariant();

#endif
