#include "bd/bd_fit.h"

#include <gtest/gtest.h>

namespace {

TEST(Pchip, SlopesWorkedOutByHand)
{
    struct Case {
        const char* name;
        std::vector<double> y;  // at x = 0, 1, 2
        std::vector<double> slopes;
    };
    const Case cases[] = {
        // Interior: (w1 + w2) / (w1 / 1 + w2 / 2) with w1 = w2 = 3; ends (3 * 1 - 2) / 2 and (3 * 2 - 1) / 2.
        {"rising", {0, 1, 3}, {0.5, 4.0 / 3.0, 2.5}},
        {"turning: flat inside, ends kept", {0, 1, 0}, {2, 0, -2}},
        {"end slope of the wrong sign is 0", {0, 1, 11}, {0, 20.0 / 11.0, 14.5}},
        {"end slope beyond 3 delta where the data turn", {0, 1, -9}, {3, 0, -15.5}},
        {"standing still", {1, 1, 2}, {0, 0, 1.5}},
    };
    for (const Case& c : cases) {
        const std::vector<double> slopes = PchipSlopes({0, 1, 2}, c.y);
        ASSERT_EQ(slopes.size(), 3u) << c.name;
        for (size_t k = 0; k < 3; ++k)
            EXPECT_NEAR(slopes[k], c.slopes[k], 1e-12) << c.name << ", slope " << k;
    }
}

TEST(Pchip, IntegralsWorkedOutByHand)
{
    // Each piece integrates to h (y0 + y1) / 2 + h^2 (d0 - d1) / 12.
    EXPECT_NEAR(PchipIntegral({0, 1, 2}, {0, 1, 3}, 0, 2), 7.0 / 3.0, 1e-12);
    // Points on a line give the line, over any part of it.
    EXPECT_NEAR(PchipIntegral({0, 1, 3, 4}, {1, 3, 7, 9}, 0.5, 3.5), 15.0, 1e-12);
    EXPECT_NEAR(PchipIntegral({2, 5}, {10, 4}, 2, 5), 21.0, 1e-12);
    EXPECT_NEAR(PchipIntegral({2, 5}, {10, 4}, 3, 4), 7.0, 1e-12);
}

TEST(Cubic, FitsACubicExactlyAndNeedsFourPoints)
{
    // x^3 - 2x + 1 over [0, 2]: 4 - 4 + 2.
    std::vector<double> x{0, 0.5, 1, 1.5, 2, 3};
    std::vector<double> y;
    for (const double t : x)
        y.push_back(t * t * t - 2 * t + 1);
    ASSERT_TRUE(CubicIntegral(x, y, 0, 2).has_value());
    EXPECT_NEAR(*CubicIntegral(x, y, 0, 2), 2.0, 1e-9);
    // Far from 0, where the powers of uncentred x would lose digits.
    std::vector<double> shifted;
    for (const double t : x)
        shifted.push_back(t + 1e4);
    EXPECT_NEAR(*CubicIntegral(shifted, y, 1e4, 1e4 + 2), 2.0, 1e-6);
    EXPECT_FALSE(CubicIntegral({0, 1, 2}, {0, 1, 3}, 0, 2).has_value());
}

TEST(Cubic, LeastSquaresIgnoresScatterNoCubicCanFollow)
{
    // (1, -4, 6, -4, 1) at five equally spaced points is orthogonal to 1, x,
    // x^2 and x^3, so the least-squares cubic of 2x + 3 plus that scatter is
    // 2x + 3 itself, wherever the points lie.
    const double scatter[] = {1, -4, 6, -4, 1};
    for (const double start : {-2.0, 100.0}) {
        std::vector<double> x;
        std::vector<double> y;
        for (int k = 0; k < 5; ++k) {
            x.push_back(start + k);
            y.push_back(2 * (start + k) + 3 + 0.1 * scatter[k]);
        }
        const auto lineIntegral = [](double a, double b) { return (b * b + 3 * b) - (a * a + 3 * a); };
        EXPECT_NEAR(*CubicIntegral(x, y, start, start + 4), lineIntegral(start, start + 4), 1e-9) << start;
        EXPECT_NEAR(*CubicIntegral(x, y, start + 1, start + 2.5), lineIntegral(start + 1, start + 2.5), 1e-9) << start;
    }
}

}  // namespace
