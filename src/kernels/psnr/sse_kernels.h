#ifndef SEQMETER_KERNELS_PSNR_SSE_KERNELS_H
#define SEQMETER_KERNELS_PSNR_SSE_KERNELS_H

#include <cstdint>
#include <vector>

// Every variant computes the same exact sum of squared errors as the scalar
// reference, bit for bit; they differ only in speed.
using SseKernel = uint64_t (*)(const uint8_t* org, const uint8_t* rec, int64_t count);

// The 16-bit kernels also OR every sample of both frames into sampleBits, in
// the same pass, so that samples beyond a bit depth below 16 show at no
// further read of the data.
using Sse16Kernel = uint64_t (*)(const uint8_t* org, const uint8_t* rec, int64_t count, uint16_t& sampleBits);

uint64_t SumSquaredErrorsC(const uint8_t* org, const uint8_t* rec, int64_t count);

// The same for count 16-bit little-endian samples (2 * count bytes). Each
// square is below 2^32, so the 64-bit sum is exact for counts below 2^32;
// the run hands over one read block at a time, far fewer.
uint64_t SumSquaredErrors16C(const uint8_t* org, const uint8_t* rec, int64_t count, uint16_t& sampleBits);

#ifdef SEQMETER_X86_KERNELS
#include <emmintrin.h>

// Samples summed in 32-bit lanes before they are folded into the 64-bit total.
// Each 16-bit square is at most 255^2 = 65025; one step adds two pairwise
// sums, at most 4 * 65025 = 260100, to every lane. 16384 steps reach at most
// 4261478400 < 2^32, so an unsigned lane cannot overflow within a block.
constexpr int64_t kLaneSteps = 16384;
constexpr int64_t kSse2BlockSamples = kLaneSteps * 16;
constexpr int64_t kAvx2BlockSamples = kLaneSteps * 32;

uint64_t SumSquaredErrorsSse2(const uint8_t* org, const uint8_t* rec, int64_t count);
uint64_t SumSquaredErrorsAvx2(const uint8_t* org, const uint8_t* rec, int64_t count);
// The 16-bit kernels add every square straight into 64-bit lanes, so they
// have no block bound of their own.
uint64_t SumSquaredErrors16Sse2(const uint8_t* org, const uint8_t* rec, int64_t count, uint16_t& sampleBits);
uint64_t SumSquaredErrors16Avx2(const uint8_t* org, const uint8_t* rec, int64_t count, uint16_t& sampleBits);
// The OR of the eight 16-bit lanes.
uint16_t OrOfWords(__m128i words);
#endif

// One instruction set's pair of kernels.
struct SseVariant {
    const char* name;
    SseKernel kernel;    // 8-bit samples
    Sse16Kernel kernel16;  // 16-bit samples
};

// The variants this CPU can run, the scalar reference first, the best last.
std::vector<SseVariant> RunnableSseVariants();

// The fastest variant this CPU can run.
SseKernel BestSseKernel();
Sse16Kernel BestSse16Kernel();

#endif
