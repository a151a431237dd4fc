/*
 * Lists the MS-SSIM kernel sets this CPU can run and keeps the last one as the best, so the order
 * of the pushes decides the choice.
 */
#include "kernels/msssim/msssim_kernels.h"

std::vector<MsssimVariant> RunnableMsssimVariants()
{
    // The scalar set is there in every build, so back() below has an element.
    std::vector<MsssimVariant> variants{{"c", MsssimRowC, MsssimColumnC, MsssimColumnPairC, MsssimFormulaC}};
#ifdef SEQMETER_X86_KERNELS
    variants.push_back({"sse2", MsssimRowSse2, MsssimColumnSse2, MsssimColumnPairSse2, MsssimFormulaSse2});
    if (__builtin_cpu_supports("avx2"))
        variants.push_back({"avx2", MsssimRowAvx2, MsssimColumnAvx2, MsssimColumnPairAvx2, MsssimFormulaAvx2});
#endif
    return variants;
}

const MsssimVariant& BestMsssimVariant()
{
    // Picked once: the CPU does not change under a running process.
    static const MsssimVariant best = RunnableMsssimVariants().back();
    return best;
}
