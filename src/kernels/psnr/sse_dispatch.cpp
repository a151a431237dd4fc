/*
 * Lists the squared-error kernel pairs this CPU can run and takes the best 8-bit or 16-bit kernel
 * from the last entry.
 */
#include "kernels/psnr/sse_kernels.h"

std::vector<SseVariant> RunnableSseVariants()
{
    std::vector<SseVariant> variants{{"c", SumSquaredErrorsC, SumSquaredErrors16C}};
#ifdef SEQMETER_X86_KERNELS
    // SSE2 is part of every x86-64 CPU.
    variants.push_back({"sse2", SumSquaredErrorsSse2, SumSquaredErrors16Sse2});
    if (__builtin_cpu_supports("avx2"))
        variants.push_back({"avx2", SumSquaredErrorsAvx2, SumSquaredErrors16Avx2});
#endif
    return variants;
}

SseKernel BestSseKernel()
{
    // Builds the list again on each call; SumSquaredErrors keeps the result in a static.
    return RunnableSseVariants().back().kernel;
}

Sse16Kernel BestSse16Kernel()
{
    return RunnableSseVariants().back().kernel16;
}
