/*
 * Checks an MS-SSIM computation that takes its planes row by row against a slow model that holds
 * them whole, and its variants against each other. A pyramid is used in a fixed order: Start with
 * the size, constants and variant, PushRow once for each row from the top, then Finish for the
 * value. The model adds in a different order, so it is compared within a tolerance, while variants
 * must agree to the last bit. Further tests pin the exact results 1 and 0 and run one pyramid over
 * two planes in turn.
 */
#include "measure/msssim_pyramid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

// Both planes are stored row by row without padding, width * height whole-numbered samples each,
// so row i starts at i * width.
struct PlanePair {
    int64_t width;
    int64_t height;
    std::vector<double> org;
    std::vector<double> rec;
};

// A textured plane and its reconstruction with noise, samples of a depth.
PlanePair RandomPair(int64_t width, int64_t height, int depth, std::mt19937& random)
{
    const int64_t peak = (int64_t{1} << depth) - 1;
    PlanePair pair{width, height, {}, {}};
    // Integer division truncates toward zero: at 8 bits the noise runs from -15 to 15.
    std::uniform_int_distribution<int64_t> noise(-peak / 16, peak / 16);
    for (int64_t i = 0; i < height; ++i) {
        for (int64_t j = 0; j < width; ++j) {
            // The wave stays within 0.1 and 0.9 of the peak. At 8 bits the base is 25 to 229
            // before noise, org moves it by at most 7 and rec by 15 more, so samples lie in 3 to
            // 251 and clipping does not flatten the noise.
            const double wave = 0.5 + 0.4 * std::sin(0.05 * static_cast<double>(i) + 0.07 * static_cast<double>(j));
            const int64_t base = static_cast<int64_t>(wave * static_cast<double>(peak)) + noise(random) / 2;
            const int64_t org = base < 0 ? 0 : base > peak ? peak : base;
            const int64_t rec0 = org + noise(random);
            const int64_t rec = rec0 < 0 ? 0 : rec0 > peak ? peak : rec0;
            pair.org.push_back(static_cast<double>(org));
            pair.rec.push_back(static_cast<double>(rec));
        }
    }
    return pair;
}

double PyramidMsssim(const PlanePair& pair, int64_t peak, const MsssimVariant& variant)
{
    // A new pyramid for each call, so the value cannot depend on an earlier plane.
    // PlanesOneAfterAnother relies on this for its expected values.
    MsssimPyramid pyramid;
    pyramid.Start(pair.width, pair.height, MsssimConstantsFor(peak), variant);
    for (int64_t i = 0; i < pair.height; ++i)
        pyramid.PushRow(pair.org.data() + i * pair.width, pair.rec.data() + i * pair.width);
    return pyramid.Finish();
}

// The definition written out plainly: the 11x11 window as one 2D sum at
// every position, the taps from the C library, whole planes at each scale.
double ModelMsssim(std::vector<double> x, std::vector<double> y, int64_t width, int64_t height, int64_t peak)
{
    double g[11];
    double sum = 0;
    // A Gaussian centred on tap 5 with a sigma of 1.5, as 2 * 1.5^2 = 4.5. Dividing by the sum
    // makes the taps add up to 1, so the weighted mean of a flat area is its own value.
    for (int k = 0; k < 11; ++k)
        sum += g[k] = std::exp(-(k - 5.0) * (k - 5.0) / 4.5);
    for (double& tap : g)
        tap /= sum;
    const double l = static_cast<double>(peak);
    const double c1 = (0.01 * l) * (0.01 * l);
    const double c2 = (0.03 * l) * (0.03 * l);
    const double weights[5] = {0.0448, 0.2856, 0.3001, 0.2363, 0.1333};
    double result = 1.0;
    for (int scale = 0; scale < 5; ++scale) {
        double sumCs = 0;
        double sumSsim = 0;
        // Only windows wholly inside the plane count, (width - 10) * (height - 10) of them. A side
        // of 176 halves to 88, 44, 22 and 11, which leaves a single position at the last scale for
        // 176x176.
        for (int64_t i = 0; i + 11 <= height; ++i) {
            for (int64_t j = 0; j + 11 <= width; ++j) {
                double mx = 0, my = 0, mxx = 0, myy = 0, mxy = 0;
                for (int a = 0; a < 11; ++a) {
                    for (int b = 0; b < 11; ++b) {
                        const double w = g[a] * g[b];
                        const double u = x[static_cast<size_t>((i + a) * width + j + b)];
                        const double v = y[static_cast<size_t>((i + a) * width + j + b)];
                        mx += w * u;
                        my += w * v;
                        mxx += w * u * u;
                        myy += w * v * v;
                        mxy += w * u * v;
                    }
                }
                // The weighted mean of squares less the square of the mean gives a variance, and
                // likewise the covariance. c2 keeps the division defined where both planes are
                // flat.
                const double cs = (2 * (mxy - mx * my) + c2) / ((mxx - mx * mx) + (myy - my * my) + c2);
                sumCs += cs;
                sumSsim += (2 * mx * my + c1) / (mx * mx + my * my + c1) * cs;
            }
        }
        const double positions = static_cast<double>((width - 10) * (height - 10));
        // The first four scales contribute only cs; the luminance term enters at the last scale
        // alone.
        const double mean = scale < 4 ? sumCs / positions : sumSsim / positions;
        // A negative mean has no real fractional power and std::pow would return NaN, so such a
        // scale makes the whole product 0.
        result *= mean > 0 ? std::pow(mean, weights[scale]) : 0.0;
        // 2x2 means, the last row and column repeated.
        const int64_t halfWidth = (width + 1) / 2;
        const int64_t halfHeight = (height + 1) / 2;
        std::vector<double> hx(static_cast<size_t>(halfWidth * halfHeight));
        std::vector<double> hy(hx.size());
        for (int64_t i = 0; i < halfHeight; ++i) {
            for (int64_t j = 0; j < halfWidth; ++j) {
                // Sizes round up when halved, so an odd side needs its last sample twice: at width
                // 181, j = 90 reads column 180 for both c0 and c1i.
                const int64_t r0 = 2 * i, r1 = std::min(2 * i + 1, height - 1);
                const int64_t c0 = 2 * j, c1i = std::min(2 * j + 1, width - 1);
                const auto at = [width](int64_t r, int64_t c) { return static_cast<size_t>(r * width + c); };
                hx[static_cast<size_t>(i * halfWidth + j)] = (x[at(r0, c0)] + x[at(r0, c1i)] + x[at(r1, c0)] + x[at(r1, c1i)]) / 4;
                hy[static_cast<size_t>(i * halfWidth + j)] = (y[at(r0, c0)] + y[at(r0, c1i)] + y[at(r1, c0)] + y[at(r1, c1i)]) / 4;
            }
        }
        // The planes and sizes are replaced only after both halves are complete, since at() and
        // the clamps above index with the old size.
        x = std::move(hx);
        y = std::move(hy);
        width = halfWidth;
        height = halfHeight;
    }
    return result;
}

TEST(MsssimPyramid, AgreesWithTheDefinitionWrittenOut)
{
    std::mt19937 random(20261235);
    struct Case {
        int64_t width;
        int64_t height;
        int depth;
    } const cases[] = {{176, 176, 8}, {181, 179, 10}, {190, 177, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " at " << c.depth << " bits");
        const PlanePair pair = RandomPair(c.width, c.height, c.depth, random);
        const int64_t peak = (int64_t{1} << c.depth) - 1;
        const double model = ModelMsssim(pair.org, pair.rec, c.width, c.height, peak);
        EXPECT_NEAR(PyramidMsssim(pair, peak, RunnableMsssimVariants().front()), model, 1e-10);
        // Keeps the comparison meaningful: a pair scoring near 0 or 1 would agree even if much of
        // the calculation differed.
        EXPECT_GT(model, 0.5);
        EXPECT_LT(model, 0.999);
    }
}

TEST(MsssimPyramid, EveryVariantGivesTheSameBitsOnWholePlanes)
{
    std::mt19937 random(20261236);
    const std::vector<MsssimVariant> variants = RunnableMsssimVariants();
    struct Case {
        int64_t width;
        int64_t height;
    } const cases[] = {{176, 176}, {177, 183}, {352, 288}, {1921, 177}, {179, 1081}};
    // The sizes mix even and odd sides, so the repeated last row and column and the leftover
    // samples of wide kernels are covered.
    for (const Case& c : cases) {
        for (const int depth : {8, 10, 12, 16}) {
            SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " at " << depth << " bits");
            const PlanePair pair = RandomPair(c.width, c.height, depth, random);
            const int64_t peak = (int64_t{1} << depth) - 1;
            const double reference = PyramidMsssim(pair, peak, variants.front());
            for (const MsssimVariant& variant : variants) {
                const double value = PyramidMsssim(pair, peak, variant);
                EXPECT_EQ(std::memcmp(&value, &reference, sizeof value), 0) << variant.name;
            }
        }
    }
}

TEST(MsssimPyramid, KnownAnswers)
{
    std::mt19937 random(20261237);
    PlanePair pair = RandomPair(200, 190, 8, random);
    // Identical planes: every cs and every SSIM is exactly 1.
    pair.rec = pair.org;
    EXPECT_EQ(PyramidMsssim(pair, 255, BestMsssimVariant()), 1.0);
    // Noise against its negative: the covariance is negative at the first scale.
    for (double& sample : pair.org)
        sample = static_cast<double>(random() % 256);
    // The covariance becomes minus the variance. Uniform noise has a variance near 5461, so cs is
    // about (-10922 + 58.5) / (10922 + 58.5) = -0.99, and the result is exactly 0.
    for (size_t i = 0; i < pair.org.size(); ++i)
        pair.rec[i] = 255.0 - pair.org[i];
    EXPECT_EQ(PyramidMsssim(pair, 255, BestMsssimVariant()), 0.0);
}

TEST(MsssimPyramid, PlanesOneAfterAnother)
{
    // Kept memory from a wider plane changes nothing for the next.
    std::mt19937 random(20261238);
    const PlanePair wide = RandomPair(400, 200, 8, random);
    const PlanePair narrow = RandomPair(180, 181, 8, random);
    MsssimPyramid pyramid;
    pyramid.Start(wide.width, wide.height, MsssimConstantsFor(255), BestMsssimVariant());
    for (int64_t i = 0; i < wide.height; ++i)
        pyramid.PushRow(wide.org.data() + i * wide.width, wide.rec.data() + i * wide.width);
    EXPECT_EQ(pyramid.Finish(), PyramidMsssim(wide, 255, BestMsssimVariant()));
    // Started again without a new object: the buffers have served 400 samples a row and now take
    // 180, so a leftover width or row count would change the value.
    pyramid.Start(narrow.width, narrow.height, MsssimConstantsFor(255), BestMsssimVariant());
    for (int64_t i = 0; i < narrow.height; ++i)
        pyramid.PushRow(narrow.org.data() + i * narrow.width, narrow.rec.data() + i * narrow.width);
    EXPECT_EQ(pyramid.Finish(), PyramidMsssim(narrow, 255, BestMsssimVariant()));
}

}  // namespace
