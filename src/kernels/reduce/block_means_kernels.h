#ifndef SEQMETER_KERNELS_REDUCE_BLOCK_MEANS_KERNELS_H
#define SEQMETER_KERNELS_REDUCE_BLOCK_MEANS_KERNELS_H

#include <cstdint>
#include <vector>

// The rounded means, (sum + 32) / 64, of count side-by-side 8x8 blocks of
// 8-bit samples: the blocks' top row starts at rows, each next row stride
// bytes after the one before. Every variant gives the scalar reference's
// bytes; they differ only in speed.
using BlockMeansKernel = void (*)(const uint8_t* rows, int64_t stride, int64_t count, uint8_t* means);

void BlockMeans8x8C(const uint8_t* rows, int64_t stride, int64_t count, uint8_t* means);

#ifdef SEQMETER_X86_KERNELS
void BlockMeans8x8Sse2(const uint8_t* rows, int64_t stride, int64_t count, uint8_t* means);
void BlockMeans8x8Avx2(const uint8_t* rows, int64_t stride, int64_t count, uint8_t* means);
#endif

struct BlockMeansVariant {
    const char* name;
    BlockMeansKernel kernel;
};

// The variants this CPU can run, the scalar reference first, the best last.
std::vector<BlockMeansVariant> RunnableBlockMeansVariants();

BlockMeansKernel BestBlockMeansKernel();

#endif
