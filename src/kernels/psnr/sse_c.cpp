/*
 * Sums squared differences one sample at a time, as the scalar reference and as the last step of
 * the SSE2 kernels.
 */
#include "kernels/psnr/sse_kernels.h"

uint64_t SumSquaredErrorsC(const uint8_t* org, const uint8_t* rec, int64_t count)
{
    uint64_t sum = 0;
    for (int64_t i = 0; i < count; ++i) {
        const int difference = org[i] - rec[i];
        sum += static_cast<uint64_t>(difference * difference);
    }
    return sum;
}

uint64_t SumSquaredErrors16C(const uint8_t* org, const uint8_t* rec, int64_t count, uint16_t& sampleBits)
{
    uint64_t sum = 0;
    int64_t bits = 0;
    for (int64_t i = 0; i < count; ++i) {
        // The low byte comes first: 0x34, 0x12 gives 0x1234 on a machine of any byte order.
        const int64_t a = org[2 * i] | org[2 * i + 1] << 8;
        const int64_t b = rec[2 * i] | rec[2 * i + 1] << 8;
        // Squared in 64 bits, as 65535 * 65535 = 4294836225 would overflow an int.
        sum += static_cast<uint64_t>((a - b) * (a - b));
        bits |= a | b;
    }
    sampleBits = static_cast<uint16_t>(sampleBits | bits);
    return sum;
}
