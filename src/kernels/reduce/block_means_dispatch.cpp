/*
 * Lists the block-mean kernels this CPU can run, scalar first, and returns the last one as the
 * best.
 */
#include "kernels/reduce/block_means_kernels.h"

std::vector<BlockMeansVariant> RunnableBlockMeansVariants()
{
    std::vector<BlockMeansVariant> variants{{"c", BlockMeans8x8C}};
#ifdef SEQMETER_X86_KERNELS
    variants.push_back({"sse2", BlockMeans8x8Sse2});
    // Checked at run time, as a CPU without AVX2 would fault on that kernel.
    if (__builtin_cpu_supports("avx2"))
        variants.push_back({"avx2", BlockMeans8x8Avx2});
#endif
    return variants;
}

BlockMeansKernel BestBlockMeansKernel()
{
    return RunnableBlockMeansVariants().back().kernel;
}
