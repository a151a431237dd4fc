/*
 * Computes block sums and window sums in plain scalar code. BlockSums adds up four rows, one 4x4
 * block at a time, and SsimWindowsC then turns two such rows of sums into a total of window
 * values. The SSE2 block kernels pass their leftover blocks here, so a count of zero must work,
 * and does: the loops simply do not run.
 */
#include "kernels/ssim/ssim_kernels.h"
#include "kernels/ssim/ssim_window.h"

namespace {

template <int kBytesPerSample>
int64_t SampleAt(const uint8_t* row, int64_t column)
{
    if (kBytesPerSample == 1)
        return row[column];
    // Low byte first whatever the host's byte order: bytes 0x34, 0x12 give 0x1234.
    return row[2 * column] | row[2 * column + 1] << 8;
}

template <int kBytesPerSample>
void BlockSums(const uint8_t* org, const uint8_t* rec, int64_t stride, int64_t count, const SsimBlockRow& sums)
{
    for (int64_t block = 0; block < count; ++block) {
        // 64 bits are needed: for 16-bit samples ss can reach 32 * 65535^2 = 137434759200.
        int64_t s1 = 0;
        int64_t s2 = 0;
        int64_t ss = 0;
        int64_t s12 = 0;
        for (int64_t row = 0; row < 4; ++row) {
            for (int64_t column = 4 * block; column < 4 * block + 4; ++column) {
                const int64_t a = SampleAt<kBytesPerSample>(org + row * stride, column);
                const int64_t b = SampleAt<kBytesPerSample>(rec + row * stride, column);
                s1 += a;
                s2 += b;
                ss += a * a + b * b;
                s12 += a * b;
            }
        }
        sums.s1[block] = static_cast<double>(s1);
        sums.s2[block] = static_cast<double>(s2);
        sums.ss[block] = static_cast<double>(ss);
        sums.s12[block] = static_cast<double>(s12);
    }
}

}  // namespace

SsimConstants SsimConstantsFor(int64_t peak)
{
    // For peak 255, c1 is about 416.16 and c2 about 235962.72.
    const auto p = static_cast<double>(peak);
    return {0.01 * 0.01 * p * p * 64.0, 0.03 * 0.03 * p * p * 64.0 * 63.0};
}

void SsimBlocks8C(const uint8_t* org, const uint8_t* rec, int64_t stride, int64_t count, const SsimBlockRow& sums)
{
    BlockSums<1>(org, rec, stride, count, sums);
}

void SsimBlocks16C(const uint8_t* org, const uint8_t* rec, int64_t stride, int64_t count, const SsimBlockRow& sums)
{
    BlockSums<2>(org, rec, stride, count, sums);
}

double SsimWindowsC(const SsimBlockRow& above, const SsimBlockRow& below, int64_t count, SsimConstants constants)
{
    // With count 6, windows 0 and 4 share partial[0], and 1 and 5 share partial[1].
    double partial[4] = {0, 0, 0, 0};
    for (int64_t i = 0; i < count; ++i)
        partial[i % 4] += SsimOfWindow(above, below, i, constants);
    return (partial[0] + partial[1]) + (partial[2] + partial[3]);
}
