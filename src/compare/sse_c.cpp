/*
 * Adds up squared differences one sample pair at a time.
 */
#include "compare/sse_kernels.h"

uint64_t SumSquaredErrorsC(const uint8_t* org, const uint8_t* rec, int64_t count)
{
    uint64_t sum = 0;
    for (int64_t i = 0; i < count; ++i) {
        // Both bytes widen to int first, so 3 - 5 is -2 and not 254.
        const int difference = org[i] - rec[i];
        sum += static_cast<uint64_t>(difference * difference);
    }
    return sum;
}
