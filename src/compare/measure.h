#ifndef SEQMETER_COMPARE_MEASURE_H
#define SEQMETER_COMPARE_MEASURE_H

#include <cstdint>

// Sum of the squared differences of the first count bytes of org and rec,
// each byte an unsigned 8-bit sample; 0 for a count of 0 or below. Exact for
// frames up to 2^48 bytes (256 TiB): 65025 * 2^48 < 2^64.
uint64_t SumSquaredErrors(const uint8_t* org, const uint8_t* rec, int64_t count);

// PSNR in decibels, peak 255, of count samples whose squared errors add up to
// sse. A mean of 0 (or the 0/0 of an empty frame) counts as 0.00001.
double PsnrFromSse(uint64_t sse, int64_t count);

// PSNR of one reconstructed frame against its original: the two above together.
double MeasureFrame(const uint8_t* org, const uint8_t* rec, int64_t count);

#endif
