#ifndef SEQMETER_BITSTREAM_AV1_HEADERS_H
#define SEQMETER_BITSTREAM_AV1_HEADERS_H

#include <cstddef>
#include <cstdint>

// A temporal unit (the OBUs of one packet, each with its size) from which a
// fresh decoder gives the frames a decoder running from the stream's start
// gives: it carries a sequence header of one operating point, and its first
// frame is a key frame that is shown, which replaces every reference.
bool Av1TemporalUnitStartsFresh(const uint8_t* data, size_t size);

#endif
