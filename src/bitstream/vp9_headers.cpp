/*
 * Reads the first bits of a VP9 packet to tell whether decoding can begin there: a first byte of
 * 0x82 is profile 0 and a shown key frame, hence true.
 */
#include "bitstream/vp9_headers.h"

#include "bitstream/bit_reader.h"

bool Vp9PacketStartsFresh(const uint8_t* data, size_t size)
{
    BitReader bits(data, size);
    if (bits.Bits(2) != 2)  // frame_marker
        return false;
    const uint32_t low = bits.Bit();
    const uint32_t profile = (bits.Bit() << 1) | low;
    if (profile == 3)
        bits.Skip(1);
    const bool showExisting = bits.Flag();
    const bool keyFrame = bits.Bit() == 0;
    const bool shown = bits.Flag();
    return bits.Ok() && !showExisting && keyFrame && shown;
}
