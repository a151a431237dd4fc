#ifndef SEQMETER_BITSTREAM_VP9_HEADERS_H
#define SEQMETER_BITSTREAM_VP9_HEADERS_H

#include <cstddef>
#include <cstdint>

// A packet (a frame, or a superframe of several) from which a fresh decoder
// gives the frames a decoder running from the stream's start gives: its
// first frame is a key frame that is shown, which replaces every reference.
bool Vp9PacketStartsFresh(const uint8_t* data, size_t size);

#endif
