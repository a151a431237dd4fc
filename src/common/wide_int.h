#ifndef SEQMETER_COMMON_WIDE_INT_H
#define SEQMETER_COMMON_WIDE_INT_H

// 128-bit unsigned integers, for totals that 64 bits cannot hold: squared
// errors of 16-bit samples reach 2^32 each, so a frame of 2^32 samples would
// overflow a 64-bit sum. GCC and Clang have the type on every 64-bit target.
__extension__ typedef unsigned __int128 Uint128;

#endif
