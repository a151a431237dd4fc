#include "kernels/psnr/psnr.h"

#include <cmath>

#include "kernels/psnr/sse_kernels.h"

uint64_t SumSquaredErrors(const uint8_t* org, const uint8_t* rec, int64_t count)
{
    // Picked once: the CPU does not change under a running process.
    static const SseKernel kernel = BestSseKernel();
    return kernel(org, rec, count);
}

uint64_t SumSquaredErrors16(const uint8_t* org, const uint8_t* rec, int64_t count, uint16_t& sampleBits)
{
    static const Sse16Kernel kernel = BestSse16Kernel();
    return kernel(org, rec, count, sampleBits);
}

double PsnrFromSse(Uint128 sse, int64_t count, int64_t peak)
{
    return PsnrFromTotals(sse, count > 0 ? static_cast<uint64_t>(count) : 0, peak);
}

double PsnrFromTotals(Uint128 sse, Uint128 samples, int64_t peak)
{
    // Both conversions round to nearest, so a total that fits 64 bits gives
    // the same double as it would from a 64-bit integer.
    double mse = static_cast<double>(sse) / static_cast<double>(samples);
    if (mse == 0.0 || std::isnan(mse))
        mse = 0.00001;
    const double peakSquared = static_cast<double>(peak * peak);
    return 10.0 * std::log10(peakSquared / mse);
}

double MeasureFrame(const uint8_t* org, const uint8_t* rec, int64_t count)
{
    return PsnrFromSse(SumSquaredErrors(org, rec, count), count);
}
