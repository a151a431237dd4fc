#ifndef SEQMETER_KERNELS_PSNR_PSNR_H
#define SEQMETER_KERNELS_PSNR_PSNR_H

#include <cstdint>

#include "common/wide_int.h"

// Sum of the squared differences of the first count bytes of org and rec,
// each byte an unsigned 8-bit sample; 0 for a count of 0 or below. Exact for
// frames up to 2^48 bytes (256 TiB): 65025 * 2^48 < 2^64.
uint64_t SumSquaredErrors(const uint8_t* org, const uint8_t* rec, int64_t count);

// The same over count 16-bit little-endian samples; exact for counts below
// 2^32. Every sample of both is ORed into sampleBits as well.
uint64_t SumSquaredErrors16(const uint8_t* org, const uint8_t* rec, int64_t count, uint16_t& sampleBits);

// PSNR in decibels of count samples whose squared errors add up to sse, with
// the given peak sample value. A mean of 0 (or the 0/0 of an empty frame, or
// of a count below 0) counts as 0.00001.
double PsnrFromSse(Uint128 sse, int64_t count, int64_t peak = 255);

// The same for totals over many frames, whose sample count may pass 2^63.
double PsnrFromTotals(Uint128 sse, Uint128 samples, int64_t peak);

// PSNR of one reconstructed frame of 8-bit samples against its original: the
// two above together.
double MeasureFrame(const uint8_t* org, const uint8_t* rec, int64_t count);

#endif
