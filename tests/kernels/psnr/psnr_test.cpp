#include "kernels/psnr/psnr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string ValueLine(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%f", value);
    return text;
}

struct KnownAnswer {
    const char* name;
    std::vector<uint8_t> org;
    std::vector<uint8_t> rec;
    const char* printed;
};

std::vector<uint8_t> Samples(size_t count, uint8_t value)
{
    return std::vector<uint8_t>(count, value);
}

std::vector<uint8_t> WithOneChanged(std::vector<uint8_t> samples, size_t index, uint8_t value)
{
    samples[index] = value;
    return samples;
}

TEST(MeasureFrame, KnownAnswers)
{
    // Worked out by hand: MSE 0 floors to 1e-5; 10 log10(65025 / MSE) otherwise.
    const KnownAnswer cases[] = {
        {"identical", Samples(1000, 77), Samples(1000, 77), "98.130804"},
        {"one off by 1 in a million: MSE 1e-6", Samples(1000000, 10),
         WithOneChanged(Samples(1000000, 10), 123456, 11), "108.130804"},
        {"all off by 1: MSE 1", Samples(4096, 100), Samples(4096, 101), "48.130804"},
        {"0,0,0,255: MSE 16256.25", {0, 0, 0, 0}, {0, 0, 0, 255}, "6.020600"},
        {"0 against 255: MSE 65025", Samples(70000, 0), Samples(70000, 255), "0.000000"},
        {"empty", {}, {}, "98.130804"},
    };
    for (const KnownAnswer& c : cases) {
        SCOPED_TRACE(c.name);
        const auto count = static_cast<int64_t>(c.org.size());
        EXPECT_EQ(ValueLine(MeasureFrame(c.org.data(), c.rec.data(), count)), c.printed);
        EXPECT_EQ(ValueLine(MeasureFrame(c.rec.data(), c.org.data(), count)), c.printed) << "swapped";
    }
}

TEST(MeasureFrame, NegativeCountIsAnEmptyFrame)
{
    const uint8_t org[4] = {1, 2, 3, 4};
    const uint8_t rec[4] = {4, 3, 2, 1};
    EXPECT_EQ(ValueLine(MeasureFrame(org, rec, -4)), "98.130804");
}

TEST(PsnrFromSse, CountsBeyond32Bits)
{
    // One sample off by 1 among n: MSE 1/n, PSNR 10 log10(65025 n).
    const int64_t n = (int64_t{1} << 31) + 17;
    EXPECT_EQ(ValueLine(PsnrFromSse(1, n)), ValueLine(10.0 * std::log10(65025.0 * static_cast<double>(n))));
    EXPECT_EQ(ValueLine(PsnrFromSse(65025ull * 5000000000ull, 5000000000)), "0.000000");
}

TEST(PsnrFromSse, PeakOfTheBitDepth)
{
    // 10 log10(peak^2 / MSE), worked out for each case.
    struct Case {
        uint64_t sse;
        int64_t count;
        int64_t peak;
        const char* printed;
    };
    const Case cases[] = {
        {1023ull * 1023 * 16, 16, 1023, "0.000000"},   // 0 against 1023 everywhere
        {16, 16, 1023, "60.197513"},                   // off by 1 everywhere: 20 log10(1023)
        {4 * 10, 10, 4095, "66.224478"},               // off by 2 everywhere: 20 log10(4095 / 2)
        {7, 7, 65535, "96.329466"},                    // off by 1 everywhere: 20 log10(65535)
        {0, 100, 1023, "110.197513"},                  // identical: MSE floors to 1e-5
        {0, 0, 65535, "146.329466"},                   // empty
        {65025, 4, 255, "6.020600"},                   // the 8-bit peak is the default's
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.printed);
        EXPECT_EQ(ValueLine(PsnrFromSse(c.sse, c.count, c.peak)), c.printed);
    }
    EXPECT_EQ(ValueLine(PsnrFromSse(65025, 4)), "6.020600");
}

TEST(PsnrFromSse, TotalsPast64Bits)
{
    // 2^33 16-bit samples at full swing: the total, 65535^2 * 2^33, is about
    // 2^65; the mean is exactly 65535^2, so the value is 0.
    const int64_t count = int64_t{1} << 33;
    const Uint128 total = Uint128(65535u * 65535ull) * static_cast<uint64_t>(count);
    EXPECT_GT(total >> 64, 0u);
    EXPECT_EQ(ValueLine(PsnrFromSse(total, count, 65535)), "0.000000");
    // Half that error per sample: 10 log10(2) = 3.010300.
    EXPECT_EQ(ValueLine(PsnrFromSse(total / 2, count, 65535)), "3.010300");
}

}  // namespace
