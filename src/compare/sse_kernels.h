#ifndef SEQMETER_COMPARE_SSE_KERNELS_H
#define SEQMETER_COMPARE_SSE_KERNELS_H

#include <cstdint>
#include <vector>

// Every variant computes the same exact sum of squared errors as the scalar
// reference, bit for bit; they differ only in speed.
using SseKernel = uint64_t (*)(const uint8_t* org, const uint8_t* rec, int64_t count);

uint64_t SumSquaredErrorsC(const uint8_t* org, const uint8_t* rec, int64_t count);

#ifdef SEQMETER_X86_KERNELS
// Samples summed in 32-bit lanes before they are folded into the 64-bit total.
// Each 16-bit square is at most 255^2 = 65025; one step adds two pairwise
// sums, at most 4 * 65025 = 260100, to every lane. 16384 steps reach at most
// 4261478400 < 2^32, so an unsigned lane cannot overflow within a block.
constexpr int64_t kLaneSteps = 16384;
constexpr int64_t kSse2BlockSamples = kLaneSteps * 16;
constexpr int64_t kAvx2BlockSamples = kLaneSteps * 32;

uint64_t SumSquaredErrorsSse2(const uint8_t* org, const uint8_t* rec, int64_t count);
uint64_t SumSquaredErrorsAvx2(const uint8_t* org, const uint8_t* rec, int64_t count);
#endif

struct SseVariant {
    const char* name;
    SseKernel kernel;
};

// The variants this CPU can run, the scalar reference first, the best last.
std::vector<SseVariant> RunnableSseVariants();

// The fastest variant this CPU can run.
SseKernel BestSseKernel();

#endif
