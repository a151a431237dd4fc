#ifndef SEQMETER_KERNELS_SSIM_SSIM_KERNELS_H
#define SEQMETER_KERNELS_SSIM_SSIM_KERNELS_H

#include <cstdint>
#include <vector>

// SSIM is summed over 8x8 windows placed every 4 samples, each window the sum
// of four 4x4 blocks. These kernels make the block sums of one band of four
// rows, and then the SSIM of the windows between two such bands.
//
// Every block sum is an exact integer below 2^53 (at most 16 * 2 * 65535^2),
// kept as a double so that windows can be formed and the formula evaluated
// without conversions. The formula's integer parts are exact in doubles too;
// each window's value is then computed in one fixed order of operations, and
// a row's values are added in one fixed order, so that every variant, on
// every CPU, gives the same bits as the scalar reference.

// The sums of each 4x4 block of a band: s1 = sum of a, s2 = sum of b,
// ss = sum of a^2 + b^2, s12 = sum of a * b.
struct SsimBlockRow {
    double* s1;
    double* s2;
    double* ss;
    double* s12;
};

// Fills sums for count blocks across four rows starting at org and rec, rows
// stride bytes apart: 8-bit samples, or 16-bit little-endian ones.
using SsimBlockKernel = void (*)(const uint8_t* org, const uint8_t* rec, int64_t stride, int64_t count,
                                 const SsimBlockRow& sums);

// The constants of the formula for a peak value P: c1 = 0.01^2 * P^2 * 64,
// c2 = 0.03^2 * P^2 * 64 * 63.
struct SsimConstants {
    double c1;
    double c2;
};
SsimConstants SsimConstantsFor(int64_t peak);

// The sum of the SSIM of the count windows whose top blocks are in above and
// bottom blocks in below (window i covers blocks i and i + 1 of both). The
// values are added in four running sums, window i into sum i % 4, and those
// are added as (sum0 + sum1) + (sum2 + sum3).
using SsimWindowKernel = double (*)(const SsimBlockRow& above, const SsimBlockRow& below, int64_t count,
                                    SsimConstants constants);

void SsimBlocks8C(const uint8_t* org, const uint8_t* rec, int64_t stride, int64_t count, const SsimBlockRow& sums);
void SsimBlocks16C(const uint8_t* org, const uint8_t* rec, int64_t stride, int64_t count, const SsimBlockRow& sums);
double SsimWindowsC(const SsimBlockRow& above, const SsimBlockRow& below, int64_t count, SsimConstants constants);

#ifdef SEQMETER_X86_KERNELS
void SsimBlocks8Sse2(const uint8_t* org, const uint8_t* rec, int64_t stride, int64_t count, const SsimBlockRow& sums);
void SsimBlocks16Sse2(const uint8_t* org, const uint8_t* rec, int64_t stride, int64_t count, const SsimBlockRow& sums);
double SsimWindowsSse2(const SsimBlockRow& above, const SsimBlockRow& below, int64_t count, SsimConstants constants);
void SsimBlocks8Avx2(const uint8_t* org, const uint8_t* rec, int64_t stride, int64_t count, const SsimBlockRow& sums);
void SsimBlocks16Avx2(const uint8_t* org, const uint8_t* rec, int64_t stride, int64_t count, const SsimBlockRow& sums);
double SsimWindowsAvx2(const SsimBlockRow& above, const SsimBlockRow& below, int64_t count, SsimConstants constants);
#endif

// One instruction set's SSIM kernels.
struct SsimVariant {
    const char* name;
    SsimBlockKernel blocks8;
    SsimBlockKernel blocks16;
    SsimWindowKernel windows;
};

// The variants this CPU can run, the scalar reference first, the best last.
std::vector<SsimVariant> RunnableSsimVariants();
const SsimVariant& BestSsimVariant();

#endif
