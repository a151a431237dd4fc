#include "kernels/psnr/sse_kernels.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "../guarded_buffer.h"

namespace {

std::vector<int64_t> Lengths()
{
    std::vector<int64_t> lengths = {0, 1, 2, 15, 16, 17, 31, 32, 33, 63, 64, 65, 127, 128, 129, 1000, 4096, 4097};
#ifdef SEQMETER_X86_KERNELS
    for (int64_t block : {kSse2BlockSamples, kAvx2BlockSamples})
        for (int64_t delta : {-1, 0, 1})
            lengths.push_back(block + delta);
#endif
    lengths.push_back(3 * 1024 * 1024 + 7);
    return lengths;
}

void FillRandom(uint8_t* data, size_t size, std::mt19937& random)
{
    for (size_t i = 0; i < size; ++i)
        data[i] = static_cast<uint8_t>(random());
}

// A 16-bit kernel's sum, with the OR of its samples checked against a plain
// scalar OR of both buffers.
uint64_t Sum16(Sse16Kernel kernel, const uint8_t* org, const uint8_t* rec, int64_t count)
{
    uint16_t expectedBits = 0;
    for (int64_t i = 0; i < 2 * count; i += 2)
        expectedBits = static_cast<uint16_t>(expectedBits | org[i] | org[i + 1] << 8 | rec[i] | rec[i + 1] << 8);
    uint16_t bits = 0x8000;
    const uint64_t sum = kernel(org, rec, count, bits);
    EXPECT_EQ(bits, expectedBits | 0x8000) << "bits are ORed into what was there";
    bits = 0;
    kernel(org, rec, count, bits);
    EXPECT_EQ(bits, expectedBits);
    return sum;
}

// Both widths' kernels as one type, for the tables below.
using VariantKernel = uint64_t (*)(const SseVariant& variant, const uint8_t* org, const uint8_t* rec, int64_t count);

uint64_t Kernel8(const SseVariant& variant, const uint8_t* org, const uint8_t* rec, int64_t count)
{
    return variant.kernel(org, rec, count);
}

uint64_t Kernel16(const SseVariant& variant, const uint8_t* org, const uint8_t* rec, int64_t count)
{
    return Sum16(variant.kernel16, org, rec, count);
}

// Runs every variant's kernel of one sample width against the scalar
// reference on random buffers, for each length in samples and each
// misalignment in bytes, odd ones too.
void ExpectVariantsMatchReference(const std::vector<int64_t>& lengths, size_t bytesPerSample, VariantKernel kernel,
                                  std::mt19937& random)
{
    const std::vector<SseVariant> variants = RunnableSseVariants();
    for (const int64_t length : lengths) {
        for (size_t misalign = 0; misalign < 3; ++misalign) {
            const auto size = static_cast<size_t>(length) * bytesPerSample;
            // org ends at its page end; rec starts misaligned by a further byte.
            GuardedBuffer org(size);
            GuardedBuffer rec(size + misalign);
            FillRandom(org.data, size, random);
            FillRandom(rec.data + misalign, size, random);
            const uint64_t expected = kernel(variants.front(), org.data, rec.data + misalign, length);
            for (const SseVariant& variant : variants) {
                SCOPED_TRACE(testing::Message() << variant.name << " length " << length << " misalign " << misalign);
                EXPECT_EQ(kernel(variant, org.data, rec.data + misalign, length), expected);
                EXPECT_EQ(kernel(variant, rec.data + misalign, org.data, length), expected);
            }
        }
    }
}

TEST(SseKernels, EveryVariantMatchesTheReference)
{
    ASSERT_EQ(RunnableSseVariants().front().kernel, SumSquaredErrorsC);
    std::mt19937 random(20261231);
    ExpectVariantsMatchReference(Lengths(), 1, Kernel8, random);
}

TEST(SseKernels, FullSwingAcrossManyBlocksDoesNotOverflowLanes)
{
    // Every sample at the largest square, 65025, over more samples than a
    // 32-bit lane could hold in one block.
    const int64_t length = 5 * 1024 * 1024 + 31;
    const auto size = static_cast<size_t>(length);
    GuardedBuffer zeros(size);
    GuardedBuffer peaks(size);
    std::fill(zeros.data, zeros.data + size, uint8_t{0});
    std::fill(peaks.data, peaks.data + size, uint8_t{255});
    const uint64_t expected = 65025ull * static_cast<uint64_t>(length);
    for (const SseVariant& variant : RunnableSseVariants()) {
        SCOPED_TRACE(variant.name);
        EXPECT_EQ(variant.kernel(zeros.data, peaks.data, length), expected);
        EXPECT_EQ(variant.kernel(peaks.data, zeros.data, length), expected);
        EXPECT_EQ(variant.kernel(peaks.data, peaks.data, length), 0u);
    }
}

TEST(SseKernels, Every16BitVariantMatchesTheReference)
{
    // 131072 samples fill one read block.
    ASSERT_EQ(RunnableSseVariants().front().kernel16, SumSquaredErrors16C);
    std::mt19937 random(20261232);
    ExpectVariantsMatchReference({0, 1, 7, 8, 9, 15, 16, 17, 31, 32, 33, 1000, 4097, 131071, 131072, 131073}, 2,
                                 Kernel16, random);
}

TEST(SseKernels, SixteenBitSamplesAreLittleEndianWords)
{
    // 0x0102 against 0x0201: a difference of 255, squared 65025; and 0 against
    // 0x8000, squared 2^30.
    const uint8_t org[4] = {0x02, 0x01, 0x00, 0x00};
    const uint8_t rec[4] = {0x01, 0x02, 0x00, 0x80};
    EXPECT_EQ(Sum16(SumSquaredErrors16C, org, rec, 2), 65025u + (1u << 30));
}

TEST(SseKernels, SixteenBitFullSwingNeedsAll64Bits)
{
    // 0 against 65535 in every sample: each square is 4294836225, just below
    // 2^32, so eight of them already overflow a 32-bit lane.
    const int64_t length = 131072 + 15;
    const auto size = static_cast<size_t>(2 * length);
    GuardedBuffer zeros(size);
    GuardedBuffer peaks(size);
    std::fill(zeros.data, zeros.data + size, uint8_t{0});
    std::fill(peaks.data, peaks.data + size, uint8_t{255});
    const uint64_t expected = 4294836225ull * static_cast<uint64_t>(length);
    for (const SseVariant& variant : RunnableSseVariants()) {
        SCOPED_TRACE(variant.name);
        EXPECT_EQ(Sum16(variant.kernel16, zeros.data, peaks.data, length), expected);
        EXPECT_EQ(Sum16(variant.kernel16, peaks.data, zeros.data, length), expected);
        EXPECT_EQ(Sum16(variant.kernel16, peaks.data, peaks.data, length), 0u);
    }
}

TEST(SseKernels, NonPositiveCountsSumNothing)
{
    const uint8_t org[32] = {255};
    const uint8_t rec[32] = {0};
    for (const SseVariant& variant : RunnableSseVariants()) {
        EXPECT_EQ(variant.kernel(org, rec, 0), 0u) << variant.name;
        EXPECT_EQ(variant.kernel(org, rec, -32), 0u) << variant.name;
        EXPECT_EQ(Sum16(variant.kernel16, org, rec, 0), 0u) << variant.name;
        EXPECT_EQ(Sum16(variant.kernel16, org, rec, -16), 0u) << variant.name;
    }
}

TEST(SseKernels, DispatchPicksTheBestRunnableVariant)
{
    const std::vector<SseVariant> variants = RunnableSseVariants();
    EXPECT_EQ(BestSseKernel(), variants.back().kernel);
    EXPECT_EQ(BestSse16Kernel(), variants.back().kernel16);
#ifdef SEQMETER_X86_KERNELS
    EXPECT_EQ(variants.back().kernel, __builtin_cpu_supports("avx2") ? SumSquaredErrorsAvx2 : SumSquaredErrorsSse2);
#else
    EXPECT_EQ(variants.size(), 1u);
#endif
}

}  // namespace
