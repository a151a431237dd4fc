/*
 * Lists the SSIM kernel sets that can run here and keeps the last as the best, so the order of the
 * pushes decides the choice.
 */
#include "kernels/ssim/ssim_kernels.h"

std::vector<SsimVariant> RunnableSsimVariants()
{
    std::vector<SsimVariant> variants{{"c", SsimBlocks8C, SsimBlocks16C, SsimWindowsC}};
#ifdef SEQMETER_X86_KERNELS
    variants.push_back({"sse2", SsimBlocks8Sse2, SsimBlocks16Sse2, SsimWindowsSse2});
    // Being compiled in does not make AVX2 runnable.
    if (__builtin_cpu_supports("avx2"))
        variants.push_back({"avx2", SsimBlocks8Avx2, SsimBlocks16Avx2, SsimWindowsAvx2});
#endif
    return variants;
}

const SsimVariant& BestSsimVariant()
{
    // Picked once: the CPU does not change under a running process.
    static const SsimVariant best = RunnableSsimVariants().back();
    return best;
}
