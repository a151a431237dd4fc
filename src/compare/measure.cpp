/*
 * Turns two sample buffers of equal length into a PSNR, summing squared errors with a kernel
 * chosen on first use.
 */
#include "compare/measure.h"

#include <cmath>

#include "compare/sse_kernels.h"

uint64_t SumSquaredErrors(const uint8_t* org, const uint8_t* rec, int64_t count)
{
    // Picked once: the CPU does not change under a running process.
    static const SseKernel kernel = BestSseKernel();
    return kernel(org, rec, count);
}

double PsnrFromSse(uint64_t sse, int64_t count)
{
    double mse = static_cast<double>(sse) / static_cast<double>(count);
    // Identical frames would divide by zero; with this floor they give 10 * log10(65025 /
    // 0.00001), about 98.13 dB.
    if (mse == 0.0 || std::isnan(mse))
        mse = 0.00001;
    return 10.0 * std::log10(65025.0 / mse);
}

double MeasureFrame(const uint8_t* org, const uint8_t* rec, int64_t count)
{
    return PsnrFromSse(SumSquaredErrors(org, rec, count), count);
}
