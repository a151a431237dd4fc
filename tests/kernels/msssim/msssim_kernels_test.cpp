/*
 * Holds the MS-SSIM kernel variants to the scalar C kernels bit for bit, then checks dispatch and
 * the power function that combines the scales. RunnableMsssimVariants supplies the variants to
 * try, the scalar one first; the kernel tests compute a scalar result and run the variants on the
 * same input. Buffers that end at a guard page turn a read too far into a crash. Fixed seeds make
 * a failure repeatable.
 */
#include "kernels/msssim/msssim_kernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "../guarded_buffer.h"
#include "kernels/msssim/msssim.h"

namespace {

// count doubles ending at a guard page, so that a read past them faults; a
// misaligned start (by any number of doubles) is taken as it comes.
struct GuardedDoubles {
    // The end is pinned, so count decides the start: 3 doubles begin 24 bytes before the guard
    // page, aligned for a double but not for a 16-byte vector.
    explicit GuardedDoubles(int64_t count) : buffer(static_cast<size_t>(count) * sizeof(double)) {}
    double* data() const { return reinterpret_cast<double*>(buffer.data); }
    GuardedBuffer buffer;
};

// Values as the filters meet them: samples of a depth at scale 1 and their
// products, or quarter sums further down.
void FillRandom(double* values, int64_t count, double limit, std::mt19937_64& random)
{
    // Steps of 1/256 are what four divisions by 4 can leave of a whole number; 1.999 becomes
    // 511/256, or 1.99609375.
    std::uniform_real_distribution<double> value(0.0, limit);
    for (int64_t i = 0; i < count; ++i)
        values[i] = std::floor(value(random) * 256.0) / 256.0;
}

// Stricter than ==: 0.0 and -0.0 differ here.
bool SameBits(const double* a, const double* b, int64_t count)
{
    return std::memcmp(a, b, static_cast<size_t>(count) * sizeof(double)) == 0;
}

// Counts around 4, 8 and 16 leave remainders for vector loops; 166 and 1910 are the outputs an
// 11-tap window gives for rows of 176 and 1920 samples.
const int64_t kCounts[] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 166, 167, 1910, 1911};

TEST(MsssimKernels, TapsAreTheNormalisedGaussian)
{
    double sum = 0;
    for (int k = 0; k < kMsssimWindow; ++k)
        sum += std::exp(-(k - 5.0) * (k - 5.0) / 4.5);
    for (int k = 0; k < kMsssimWindow; ++k) {
        // Doubles near the centre tap, about 0.27, lie 5.6e-17 apart, so a tolerance of 1e-17
        // demands equality there; only the small outer taps get any slack.
        EXPECT_NEAR(kMsssimTaps[k], std::exp(-(k - 5.0) * (k - 5.0) / 4.5) / sum, 1e-17) << k;
        EXPECT_EQ(kMsssimTaps[k], kMsssimTaps[kMsssimWindow - 1 - k]) << k;
    }
}

TEST(MsssimKernels, EveryVariantFiltersRowsBitForBit)
{
    std::mt19937_64 random(20261231);
    const std::vector<MsssimVariant> variants = RunnableMsssimVariants();
    // The first variant produces the expected values below, so the test stops here unless it is
    // the scalar one.
    ASSERT_EQ(variants.front().row, MsssimRowC);
    for (const int64_t count : kCounts) {
        for (const double limit : {255.0, 65535.0 * 65535.0}) {
            // count outputs need count + 10 inputs. The one allocated beyond that is for the run
            // that starts a double later and ends right at the guard page.
            const int64_t inputs = count + kMsssimWindow - 1;
            GuardedDoubles in(inputs + 1);
            FillRandom(in.data(), inputs + 1, limit, random);
            std::vector<double> expected(static_cast<size_t>(count) + 1);
            variants.front().row(in.data(), count, expected.data());
            for (const MsssimVariant& variant : variants) {
                SCOPED_TRACE(testing::Message() << variant.name << " count " << count << " limit " << limit);
                // Misaligned by a double, and ending at the guard page.
                GuardedDoubles out(count);
                variant.row(in.data(), count, out.data());
                EXPECT_TRUE(SameBits(out.data(), expected.data(), count));
                std::vector<double> shifted(static_cast<size_t>(count) + 1);
                variant.row(in.data() + 1, count, shifted.data());
                std::vector<double> reference(static_cast<size_t>(count) + 1);
                MsssimRowC(in.data() + 1, count, reference.data());
                EXPECT_TRUE(SameBits(shifted.data(), reference.data(), count));
            }
        }
    }
}

TEST(MsssimKernels, EveryVariantFiltersColumnsBitForBit)
{
    std::mt19937_64 random(20261232);
    const std::vector<MsssimVariant> variants = RunnableMsssimVariants();
    for (const int64_t count : kCounts) {
        // Held by pointer because GuardedBuffer can't be copied or moved. A failed EXPECT doesn't
        // leave the loop, so the deletes below are still reached.
        std::vector<GuardedDoubles*> rows;
        // One row more than the window: the pair kernel filters rows 0 to 10 and rows 1 to 11 in
        // one call.
        const double* pointers[kMsssimWindow + 1];
        for (int k = 0; k <= kMsssimWindow; ++k) {
            rows.push_back(new GuardedDoubles(count + (k % 2)));
            FillRandom(rows.back()->data(), count + (k % 2), 65025.0, random);
            // Odd rows start one double in: misaligned against the others.
            pointers[k] = rows.back()->data() + (k % 2);
        }
        std::vector<double> single(static_cast<size_t>(count) + 1);
        std::vector<double> pair0(static_cast<size_t>(count) + 1);
        std::vector<double> pair1(static_cast<size_t>(count) + 1);
        MsssimColumnC(pointers, count, single.data());
        std::vector<double> next(static_cast<size_t>(count) + 1);
        MsssimColumnC(pointers + 1, count, next.data());
        for (const MsssimVariant& variant : variants) {
            SCOPED_TRACE(testing::Message() << variant.name << " count " << count);
            std::vector<double> out(static_cast<size_t>(count) + 1);
            variant.column(pointers, count, out.data());
            EXPECT_TRUE(SameBits(out.data(), single.data(), count));
            // Two rows at once give each row's own values.
            variant.columnPair(pointers, count, pair0.data(), pair1.data());
            EXPECT_TRUE(SameBits(pair0.data(), single.data(), count));
            EXPECT_TRUE(SameBits(pair1.data(), next.data(), count));
        }
        for (GuardedDoubles* row : rows)
            delete row;
    }
}

TEST(MsssimKernels, EveryVariantSumsTheFormulaBitForBit)
{
    std::mt19937_64 random(20261233);
    const std::vector<MsssimVariant> variants = RunnableMsssimVariants();
    for (const int64_t peak : {255, 1023, 4095, 65535}) {
        const MsssimConstants constants = MsssimConstantsFor(peak);
        for (const int64_t count : kCounts) {
            // Means near each other, as neighbouring windows have them, and
            // second moments of either sign of variance and covariance.
            std::vector<double> values(static_cast<size_t>(5 * (count + 1)));
            std::uniform_real_distribution<double> mean(0.0, static_cast<double>(peak));
            std::uniform_real_distribution<double> spread(-0.2, 0.2);
            // Five arrays share one allocation at mixed alignments: for count 4 they start at 1,
            // 6, 11, 16 and 20, and the last ends at 24 of 25 doubles. Changed offsets must still
            // fit in 5 * (count + 1).
            double* const mx = values.data() + 1;
            double* const my = mx + count + 1;
            double* const mxx = my + count + 1;
            double* const myy = mxx + count + 1;
            double* const mxy = myy + count;
            for (int64_t j = 0; j < count; ++j) {
                mx[j] = mean(random);
                my[j] = mx[j] * (1.0 + spread(random));
                mxx[j] = mx[j] * mx[j] * (1.0 + std::fabs(spread(random)));
                myy[j] = my[j] * my[j] * (1.0 + std::fabs(spread(random)));
                // The covariance mxy - mx * my takes either sign: with means 100 and 110, mxy lies
                // between 8800 and 13200 around a product of 11000.
                mxy[j] = mx[j] * my[j] * (1.0 + spread(random));
            }
            const MsssimMoments moments{mx, my, mxx, myy, mxy};
            const MsssimRowSums expected = MsssimFormulaC(moments, count, constants);
            for (const MsssimVariant& variant : variants) {
                SCOPED_TRACE(testing::Message() << variant.name << " count " << count << " peak " << peak);
                const MsssimRowSums sums = variant.formula(moments, count, constants);
                // Floating-point sums depend on the order of the additions, so a variant that
                // groups them differently from the scalar code can fail here by a last bit.
                EXPECT_EQ(std::memcmp(&sums.cs, &expected.cs, sizeof(double)), 0);
                EXPECT_EQ(std::memcmp(&sums.ssim, &expected.ssim, sizeof(double)), 0);
            }
        }
    }
}

TEST(MsssimKernels, DispatchPicksTheBestRunnableVariant)
{
    const std::vector<MsssimVariant> variants = RunnableMsssimVariants();
    // The variant list must stay ordered from the scalar code to the best choice, as dispatch is
    // compared with its last entry.
    EXPECT_EQ(BestMsssimVariant().formula, variants.back().formula);
#ifdef SEQMETER_X86_KERNELS
    EXPECT_EQ(variants.back().row, __builtin_cpu_supports("avx2") ? MsssimRowAvx2 : MsssimRowSse2);
#else
    EXPECT_EQ(variants.size(), 1u);
#endif
}

TEST(MsssimPower, AgreesWithTheCLibrary)
{
    std::mt19937_64 random(20261234);
    std::uniform_real_distribution<double> exponent(-40.0, 0.0);
    for (const double w : {0.0448, 0.2856, 0.3001, 0.2363, 0.1333, 1.0, 2.5}) {
        for (int i = 0; i < 20000; ++i) {
            const double x = std::exp2(exponent(random));
            const double expected = std::pow(x, w);
            // w log x carries the rounding of a number up to 70 in size into the exponent.
            EXPECT_NEAR(DeterministicPower(x, w), expected, 2e-14 * expected) << x << " " << w;
        }
        // The ends are exact, not just near. A negative base gives 0, where std::pow(-0.5, 0.0448)
        // would give NaN and spoil the whole score.
        EXPECT_EQ(DeterministicPower(1.0, w), 1.0);
        EXPECT_EQ(DeterministicPower(0.0, w), 0.0);
        EXPECT_EQ(DeterministicPower(-0.5, w), 0.0);
    }
    for (const double x : {0.5, 0.25, 1.0 / 1024.0})
        EXPECT_NEAR(DeterministicPower(x, 0.5), std::sqrt(x), 2e-16);
}

TEST(MsssimPower, NegativeMeansCountAsZero)
{
    const double ones[4] = {1.0, 1.0, 1.0, 1.0};
    EXPECT_EQ(MsssimOfScales(ones, 1.0), 1.0);
    EXPECT_EQ(MsssimOfScales(ones, -0.1), 0.0);
    // The scales are multiplied together, so one negative mean, in the array or in the last
    // argument, brings the result to 0 however good the others are.
    const double negative[4] = {1.0, -0.2, 1.0, 1.0};
    EXPECT_EQ(MsssimOfScales(negative, 0.9), 0.0);
    const double halves[4] = {0.5, 0.5, 0.5, 0.5};
    EXPECT_NEAR(MsssimOfScales(halves, 0.5), std::pow(0.5, 1.0001), 1e-15);  // the weights sum to 1.0001
}

}  // namespace
