#ifndef SEQMETER_BITSTREAM_HEVC_HEADERS_H
#define SEQMETER_BITSTREAM_HEVC_HEADERS_H

#include "bitstream/nal_units.h"

// HEVC's NAL unit types as a fresh start needs them.
enum HevcNalType : int {
    kHevcRadlN = 6,
    kHevcRaslR = 9,
    kHevcBlaWLp = 16,
    kHevcIdrWRadl = 19,
    kHevcIdrNLp = 20,
    kHevcCra = 21,
    kHevcIrapLast = 23,
    kHevcVps = 32,
    kHevcSps = 33,
    kHevcPps = 34,
};

inline int HevcNalTypeOf(const NalUnit& unit)
{
    return unit.size >= 2 ? (unit.data[0] >> 1) & 0x3f : -1;
}

inline int HevcLayerOf(const NalUnit& unit)
{
    return unit.size >= 2 ? ((unit.data[0] & 1) << 5) | (unit.data[1] >> 3) : -1;
}

inline bool HevcIsPicture(int type)
{
    return type >= 0 && type < 32;
}

inline bool HevcIsLeading(int type)
{
    return type >= kHevcRadlN && type <= kHevcRaslR;
}

// How a picture's first slice starts a fresh decoder.
enum class HevcStart {
    Never,
    Fresh,         // an IDR or BLA picture that outputs the pictures before it
    UnlessLeading, // a CRA: fresh only where no leading picture follows it
};

// The first slice segment of a base-layer picture, as a place to start.
HevcStart HevcPictureStart(const NalUnit& slice);

#endif
