#ifndef SEQMETER_BITSTREAM_H264_HEADERS_H
#define SEQMETER_BITSTREAM_H264_HEADERS_H

#include <cstdint>
#include <map>
#include <optional>

#include "bitstream/nal_units.h"

// The fields of H.264's parameter sets that an IDR slice's header needs
// read up to its no_output_of_prior_pics_flag, and whether the sequence
// signals its reordering depth.
struct H264Sps {
    bool separateColourPlanes = false;
    uint32_t frameNumBits = 0;
    uint32_t pocType = 0;
    uint32_t pocLsbBits = 0;
    bool deltaPocAlwaysZero = false;
    bool frameMbsOnly = true;
    bool reorderingSignalled = false;  // VUI bitstream_restriction_flag
};

struct H264Pps {
    uint32_t spsId = 0;
    bool bottomFieldPocPresent = false;
    bool redundantPicCountPresent = false;
    bool sliceGroups = false;
};

struct H264ParameterSets {
    std::map<uint32_t, H264Sps> sps;
    std::map<uint32_t, H264Pps> pps;
};

enum H264NalType : int { kH264Slice = 1, kH264Idr = 5, kH264Sps = 7, kH264Pps = 8 };

inline int H264NalTypeOf(const NalUnit& unit)
{
    return unit.size > 0 ? unit.data[0] & 0x1f : 0;
}

// Reads a parameter set NAL unit into sets; false where it cannot be read.
bool ReadH264ParameterSet(const NalUnit& unit, H264ParameterSets& sets);

// An IDR slice from which a fresh decoder gives the frames a decoder
// running from the stream's start gives: the first slice of a frame (not a
// field), of known parameter sets that signal the reordering depth, one
// that outputs the pictures before it (no_output_of_prior_pics_flag 0).
bool H264IdrStartsFresh(const NalUnit& slice, const H264ParameterSets& sets);

#endif
