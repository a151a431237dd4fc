/*
 * Decides from a packet's headers whether decoding can begin there, without decoding a picture.
 * The packet is walked OBU by OBU: ReadObu bounds each one, a sequence header is read for two
 * facts, and the first frame header then settles the answer. A sequence header has to come before
 * that frame, and an OBU that cannot be read on the way gives false.
 */
#include "bitstream/av1_headers.h"

#include "bitstream/bit_reader.h"

namespace {

enum ObuType : uint32_t { kSequenceHeader = 1, kFrameHeader = 3, kFrame = 6 };

struct Obu {
    uint32_t type = 0;
    // Points into the packet, so it is valid no longer than the packet's bytes are.
    const uint8_t* payload = nullptr;
    size_t size = 0;
};

// The OBU at data, and the bytes it takes; false where it is not a whole OBU.
bool ReadObu(const uint8_t* data, size_t size, Obu& obu, size_t& taken)
{
    if (size < 1 || (data[0] & 0x80) != 0)
        return false;
    // A first byte of 0x0a gives type 1 with the size flag 0x02 set; flag 0x04 marks an extension
    // byte, which moves what follows one byte on.
    obu.type = (data[0] >> 3) & 0x0f;
    size_t at = (data[0] & 0x04) != 0 ? 2 : 1;
    if ((data[0] & 0x02) == 0) {
        // Without a size field, the OBU runs to the packet's end.
        if (at > size)
            return false;
        obu.payload = data + at;
        obu.size = size - at;
        taken = size;
        return true;
    }
    uint64_t length = 0;
    // The size is in LEB128, seven bits a byte, lowest first: 0xac 0x02 gives 44 + (2 << 7) = 300.
    for (int i = 0;; ++i) {
        if (at >= size || i == 8)
            return false;
        const uint8_t byte = data[at++];
        length |= static_cast<uint64_t>(byte & 0x7f) << (7 * i);
        if ((byte & 0x80) == 0)
            break;
    }
    if (length > size - at)
        return false;
    obu.payload = data + at;
    obu.size = static_cast<size_t>(length);
    taken = at + obu.size;
    return true;
}

void SkipUvlc(BitReader& bits)
{
    // The zeros before the first one bit tell how many bits follow it: 00101 has two, so two more
    // are skipped after the one.
    int zeros = 0;
    while (!bits.Flag() && bits.Ok() && zeros < 32)
        ++zeros;
    bits.Skip(static_cast<size_t>(zeros));
}

// The sequence header up to its operating points: its
// reduced_still_picture_header, and whether it holds a single operating point.
bool ReadSequenceHeader(const Obu& obu, bool& reducedStill)
{
    BitReader bits(obu.payload, obu.size);
    bits.Skip(4);  // seq_profile, still_picture
    reducedStill = bits.Flag();
    if (reducedStill)
        return bits.Ok();
    if (bits.Flag()) {  // timing_info_present_flag
        bits.Skip(64);
        if (bits.Flag())
            SkipUvlc(bits);
        if (bits.Flag())  // decoder_model_info_present_flag
            bits.Skip(47);
    }
    bits.Skip(1);  // initial_display_delay_present_flag
    return bits.Bits(5) == 0 && bits.Ok();
}

}  // namespace

bool Av1TemporalUnitStartsFresh(const uint8_t* data, size_t size)
{
    bool haveSequence = false;
    bool reducedStill = false;
    for (size_t at = 0; at < size;) {
        Obu obu;
        size_t taken = 0;
        if (!ReadObu(data + at, size - at, obu, taken))
            return false;
        at += taken;
        if (obu.type == kSequenceHeader) {
            if (!ReadSequenceHeader(obu, reducedStill))
                return false;
            haveSequence = true;
        } else if (obu.type == kFrameHeader || obu.type == kFrame) {
            if (!haveSequence)
                return false;
            // A reduced still picture's frame header leaves out the bits read below: it is a shown
            // key frame by definition.
            if (reducedStill)
                return true;
            BitReader bits(obu.payload, obu.size);
            const bool showExisting = bits.Flag();
            const uint32_t frameType = bits.Bits(2);
            const bool shown = bits.Flag();
            return bits.Ok() && !showExisting && frameType == 0 && shown;
        }
    }
    return false;
}
