#ifndef SEQMETER_BITSTREAM_NAL_UNITS_H
#define SEQMETER_BITSTREAM_NAL_UNITS_H

#include <cstddef>
#include <cstdint>
#include <vector>

// H.264 and HEVC packets as NAL units, in either of their framings: start
// codes (Annex B: raw streams, MPEG-TS) or big-endian lengths of 1 to 4
// bytes (the avcC and hvcC of MP4 and Matroska).
struct NalFraming {
    int lengthBytes = 0;  // 0: start codes
};

struct NalUnit {
    const uint8_t* data = nullptr;  // from the header on
    size_t size = 0;
};

// The NAL units of a packet. False where its lengths run past its end.
bool SplitNalUnits(const uint8_t* data, size_t size, NalFraming framing, std::vector<NalUnit>& units);

// A NAL unit's payload with the emulation prevention bytes taken out, at
// most limit bytes of it: headers are read from the start.
std::vector<uint8_t> NalPayload(const NalUnit& unit, size_t headerBytes, size_t limit);

// The unit as the packet's framing writes it, for giving to a decoder.
void AppendFramed(const NalUnit& unit, NalFraming framing, std::vector<uint8_t>& out);

#endif
