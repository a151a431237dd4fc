/*
 * Holds every runnable SSIM kernel variant to the first in the list, bit for bit, and to block
 * sums worked out by hand. The kernels work in two stages: a block kernel reduces four sample rows
 * to four sums for each 4x4 block, and a windows kernel joins two such block rows into one total
 * over the 8x8 windows. The tests call them in that order, with inputs and outputs of the random
 * test in guarded buffers.
 */
#include "kernels/ssim/ssim_kernels.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "../guarded_buffer.h"

namespace {

// Four arrays of block sums, each ending at a guard page of its own.
struct GuardedBlockRow {
    explicit GuardedBlockRow(int64_t count)
        : s1(Bytes(count)), s2(Bytes(count)), ss(Bytes(count)), s12(Bytes(count))
    {
    }
    static size_t Bytes(int64_t count) { return static_cast<size_t>(count) * sizeof(double); }
    // Raw pointers into the four buffers, valid only while this object lives.
    SsimBlockRow Row() const
    {
        return {reinterpret_cast<double*>(s1.data), reinterpret_cast<double*>(s2.data),
                reinterpret_cast<double*>(ss.data), reinterpret_cast<double*>(s12.data)};
    }
    GuardedBuffer s1, s2, ss, s12;
};

// Compares bytes, not values, so that 0.0 and -0.0 differ.
bool SameBits(const SsimBlockRow& a, const SsimBlockRow& b, int64_t count)
{
    const auto bytes = static_cast<size_t>(count) * sizeof(double);
    return std::memcmp(a.s1, b.s1, bytes) == 0 && std::memcmp(a.s2, b.s2, bytes) == 0 &&
           std::memcmp(a.ss, b.ss, bytes) == 0 && std::memcmp(a.s12, b.s12, bytes) == 0;
}

// Samples of a plane band: random in [0, limit], or all at limit.
void Fill(uint8_t* data, size_t bytes, int bytesPerSample, unsigned limit, bool full, std::mt19937& random)
{
    // The fill runs through the row padding too. With two bytes per sample, bytes must be even, or
    // the last high byte lands outside; the caller's 8 * stride always is.
    for (size_t i = 0; i < bytes; i += static_cast<size_t>(bytesPerSample)) {
        const unsigned value = full ? limit : static_cast<unsigned>(random() % (limit + 1));
        data[i] = static_cast<uint8_t>(value & 0xff);
        if (bytesPerSample == 2)
            data[i + 1] = static_cast<uint8_t>(value >> 8);
    }
}

TEST(SsimKernels, EveryVariantMatchesTheReferenceBitForBit)
{
    struct Depth {
        int bytesPerSample;
        unsigned peak;
        // A member pointer, so that one loop body can run either the 8-bit or the 16-bit block
        // kernel of a variant.
        SsimBlockKernel SsimVariant::*blocks;
    };
    const Depth depths[] = {{1, 255, &SsimVariant::blocks8}, {2, 1023, &SsimVariant::blocks16},
                            {2, 65535, &SsimVariant::blocks16}};
    const std::vector<SsimVariant> variants = RunnableSsimVariants();
    std::mt19937 random(4242);
    for (const Depth& depth : depths) {
        for (const int64_t width : {8, 9, 12, 15, 16, 17, 31, 33, 100, 1920, 1921}) {
            for (const int64_t misalign : {0, 1, 3}) {
                for (const bool full : {false, true}) {
                    SCOPED_TRACE(testing::Message() << "depth peak " << depth.peak << " width " << width << " misalign "
                                                    << misalign << (full ? " full swing" : ""));
                    // Two bands of four rows, the second ending at a guard page.
                    const int64_t stride = width * depth.bytesPerSample + misalign;
                    const auto bytes = static_cast<size_t>(8 * stride);
                    GuardedBuffer org(bytes);
                    GuardedBuffer rec(bytes);
                    Fill(org.data, bytes, depth.bytesPerSample, depth.peak, false, random);
                    // In the full case the limit passed is 0: rec becomes all 0 and org, refilled
                    // below, all peak. At 65535 a block's ss is then 16 * 65535^2 = 68717379600,
                    // too large for 32 bits.
                    Fill(rec.data, bytes, depth.bytesPerSample, full ? 0 : depth.peak, full, random);
                    if (full)
                        Fill(org.data, bytes, depth.bytesPerSample, depth.peak, true, random);
                    // Columns beyond the last whole block are left out: 1921 samples give 480
                    // blocks, and one column is unused.
                    const int64_t blocks = width / 4;
                    GuardedBlockRow expectedAbove(blocks), expectedBelow(blocks);
                    (variants.front().*depth.blocks)(org.data, rec.data, stride, blocks, expectedAbove.Row());
                    (variants.front().*depth.blocks)(org.data + 4 * stride, rec.data + 4 * stride, stride, blocks,
                                                     expectedBelow.Row());
                    const SsimConstants constants = SsimConstantsFor(depth.peak);
                    // A window spans two neighbouring blocks, so there is one fewer than blocks: a
                    // width of 8 gives 2 blocks and 1 window.
                    const double expectedSum =
                        variants.front().windows(expectedAbove.Row(), expectedBelow.Row(), blocks - 1, constants);
                    for (const SsimVariant& variant : variants) {
                        SCOPED_TRACE(variant.name);
                        GuardedBlockRow above(blocks), below(blocks);
                        (variant.*depth.blocks)(org.data, rec.data, stride, blocks, above.Row());
                        (variant.*depth.blocks)(org.data + 4 * stride, rec.data + 4 * stride, stride, blocks, below.Row());
                        EXPECT_TRUE(SameBits(above.Row(), expectedAbove.Row(), blocks));
                        EXPECT_TRUE(SameBits(below.Row(), expectedBelow.Row(), blocks));
                        const double sum = variant.windows(above.Row(), below.Row(), blocks - 1, constants);
                        // Rounding makes a floating-point sum depend on the order of its
                        // additions, so a variant must arrive at the reference's exact rounding,
                        // not just come close.
                        EXPECT_EQ(std::memcmp(&sum, &expectedSum, sizeof sum), 0) << sum << " against " << expectedSum;
                    }
                }
            }
        }
    }
}

TEST(SsimKernels, BlockSumsWorkedOutByHand)
{
    // One block: a is 0..15 in row order, b is 2 everywhere.
    uint8_t org[16];
    uint8_t rec[16];
    for (int i = 0; i < 16; ++i) {
        org[i] = static_cast<uint8_t>(i);
        rec[i] = 2;
    }
    // Sums of a, of b, of both squared, and of the products a * b. They are whole numbers small
    // enough for a double to hold exactly, so plain equality is right.
    double s1, s2, ss, s12;
    const SsimBlockRow row{&s1, &s2, &ss, &s12};
    for (const SsimVariant& variant : RunnableSsimVariants()) {
        variant.blocks8(org, rec, 4, 1, row);
        EXPECT_EQ(s1, 120.0) << variant.name;         // 0 + 1 + ... + 15
        EXPECT_EQ(s2, 32.0) << variant.name;
        EXPECT_EQ(ss, 1240.0 + 64.0) << variant.name;  // sum of squares 0..15, plus 16 * 4
        EXPECT_EQ(s12, 240.0) << variant.name;
    }
}

TEST(SsimKernels, DispatchPicksTheBestRunnableVariant)
{
    const std::vector<SsimVariant> variants = RunnableSsimVariants();
    // The list must run from the plain C reference to the best variant, as the tests above take
    // front() as their reference.
    EXPECT_EQ(BestSsimVariant().windows, variants.back().windows);
    EXPECT_EQ(variants.front().windows, SsimWindowsC);
}

}  // namespace
