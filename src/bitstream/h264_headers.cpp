/*
 * Reads just enough of H.264's parameter sets and slice headers to tell whether an IDR slice can
 * start a fresh decoder. ReadH264ParameterSet stores what later parsing needs, keyed by id.
 * H264IdrStartsFresh looks up the PPS a slice names, then the SPS that PPS names, and learns from
 * them which slice header fields are there and how wide they are, so the sets must be read before
 * the slice. Fields have no fixed places: those of no interest are still read past, as one misread
 * shifts what follows.
 */
#include "bitstream/h264_headers.h"

#include "bitstream/bit_reader.h"

namespace {

// Parameter sets are short; a slice header's fields come in its first bytes.
constexpr size_t kParameterSetBytes = 4096;
constexpr size_t kSliceHeaderBytes = 128;

// These profiles put a chroma format, bit depths and scaling lists after the SPS id. Elsewhere the
// fields are absent, and reading them would put the rest out of step.
bool HasChromaFormat(uint32_t profile)
{
    switch (profile) {
        case 100: case 110: case 122: case 244: case 44: case 83: case 86:
        case 118: case 128: case 138: case 139: case 134: case 135:
            return true;
        default:
            return false;
    }
}

void SkipScalingList(BitReader& bits, int size)
{
    int32_t last = 8;
    int32_t next = 8;
    for (int i = 0; i < size && bits.Ok(); ++i) {
        // A next of 0 ends the deltas: a first delta of -8 gives (8 - 8 + 256) % 256 = 0, and the
        // remaining entries are counted without reading a bit.
        if (next != 0) {
            const int32_t delta = bits.Se();
            // delta_scale is -128 to 127: past that the set is damage.
            if (delta < -128 || delta > 127) {
                bits.Fail();
                return;
            }
            next = (last + delta + 256) % 256;
        }
        last = next == 0 ? last : next;
    }
}

void SkipHrd(BitReader& bits)
{
    const uint32_t count = bits.Ue() + 1;
    if (count > 32) {
        // The skip runs past the payload's end, which marks the reader failed, so ReadSps refuses
        // the set.
        bits.Skip(SIZE_MAX / 2);
        return;
    }
    bits.Skip(8);
    for (uint32_t i = 0; i < count; ++i) {
        bits.Ue();
        bits.Ue();
        bits.Bit();
    }
    bits.Skip(20);
}

// The VUI up to its bitstream_restriction_flag.
bool ReadsReorderingFromVui(BitReader& bits)
{
    if (bits.Flag() && bits.Bits(8) == 255)  // aspect_ratio_info, Extended_SAR
        bits.Skip(32);
    if (bits.Flag())  // overscan_info_present
        bits.Skip(1);
    if (bits.Flag()) {  // video_signal_type_present
        bits.Skip(4);
        if (bits.Flag())
            bits.Skip(24);
    }
    if (bits.Flag()) {  // chroma_loc_info_present
        bits.Ue();
        bits.Ue();
    }
    if (bits.Flag())  // timing_info_present
        bits.Skip(65);
    const bool nalHrd = bits.Flag();
    if (nalHrd)
        SkipHrd(bits);
    const bool vclHrd = bits.Flag();
    if (vclHrd)
        SkipHrd(bits);
    // The flag is there once if either HRD is, not once for each.
    if (nalHrd || vclHrd)
        bits.Skip(1);  // low_delay_hrd_flag
    bits.Skip(1);      // pic_struct_present_flag
    return bits.Flag();
}

bool ReadSps(BitReader& bits, H264ParameterSets& sets)
{
    H264Sps sps;
    const uint32_t profile = bits.Bits(8);
    bits.Skip(16);
    const uint32_t id = bits.Ue();
    if (HasChromaFormat(profile)) {
        const uint32_t chroma = bits.Ue();
        if (chroma == 3)
            sps.separateColourPlanes = bits.Flag();
        bits.Ue();
        bits.Ue();
        bits.Skip(1);
        if (bits.Flag()) {
            // Six 4x4 lists of 16 entries come first, then the 8x8 ones of 64: two of them, or six
            // where chroma is 3 (4:4:4).
            for (int i = 0; i < (chroma != 3 ? 8 : 12); ++i)
                if (bits.Flag())
                    SkipScalingList(bits, i < 6 ? 16 : 64);
        }
    }
    // The stream codes the width less 4: a value of 0 means that frame_num takes 4 bits.
    sps.frameNumBits = bits.Ue() + 4;
    sps.pocType = bits.Ue();
    if (sps.pocType == 0) {
        sps.pocLsbBits = bits.Ue() + 4;
    } else if (sps.pocType == 1) {
        sps.deltaPocAlwaysZero = bits.Flag();
        bits.Se();
        bits.Se();
        const uint32_t cycle = bits.Ue();
        // Checked before the loop, so that a damaged count cannot keep it running.
        if (cycle > 255)
            return false;
        for (uint32_t i = 0; i < cycle; ++i)
            bits.Se();
    }
    bits.Ue();       // max_num_ref_frames
    bits.Skip(1);    // gaps_in_frame_num_value_allowed_flag
    bits.Ue();
    bits.Ue();
    sps.frameMbsOnly = bits.Flag();
    if (!sps.frameMbsOnly)
        bits.Skip(1);
    bits.Skip(1);  // direct_8x8_inference_flag
    if (bits.Flag()) {
        for (int i = 0; i < 4; ++i)
            bits.Ue();
    }
    sps.reorderingSignalled = bits.Flag() && ReadsReorderingFromVui(bits);
    // Nothing is stored before this test, so an SPS refused here leaves the earlier one of its id
    // in place.
    if (!bits.Ok() || id > 31 || sps.frameNumBits > 16 || sps.pocType > 2 || sps.pocLsbBits > 16)
        return false;
    sets.sps[id] = sps;
    return true;
}

bool ReadPps(BitReader& bits, H264ParameterSets& sets)
{
    H264Pps pps;
    const uint32_t id = bits.Ue();
    pps.spsId = bits.Ue();
    bits.Skip(1);  // entropy_coding_mode_flag
    pps.bottomFieldPocPresent = bits.Flag();
    // The count is coded less one, so nonzero means two groups or more. Fields describing the
    // groups would come next; they are not parsed, and H264IdrStartsFresh refuses slices of such a
    // set.
    pps.sliceGroups = bits.Ue() != 0;
    if (pps.sliceGroups) {
        // Slice groups (the Extended profile's) are never a fresh start.
        sets.pps[id] = pps;
        return bits.Ok() && id <= 255;
    }
    bits.Ue();
    bits.Ue();
    bits.Skip(3);  // weighted_pred_flag, weighted_bipred_idc
    bits.Se();
    bits.Se();
    bits.Se();
    bits.Skip(2);  // deblocking_filter_control_present_flag, constrained_intra_pred_flag
    pps.redundantPicCountPresent = bits.Flag();
    // The SPS it names need not be known yet, as it is looked up when a slice comes.
    if (!bits.Ok() || id > 255 || pps.spsId > 31)
        return false;
    sets.pps[id] = pps;
    return true;
}

}  // namespace

bool ReadH264ParameterSet(const NalUnit& unit, H264ParameterSets& sets)
{
    // The reader works on this copy, which has to outlive it. The one header byte is left out, as
    // the type is taken from the unit itself.
    const std::vector<uint8_t> payload = NalPayload(unit, 1, kParameterSetBytes);
    BitReader bits(payload.data(), payload.size());
    const int type = H264NalTypeOf(unit);
    return type == kH264Sps ? ReadSps(bits, sets) : type == kH264Pps && ReadPps(bits, sets);
}

bool H264IdrStartsFresh(const NalUnit& slice, const H264ParameterSets& sets)
{
    // With a nal_ref_idc of 0 the header has no dec_ref_pic_marking, and so no flag to read at the
    // end.
    if (H264NalTypeOf(slice) != kH264Idr || (slice.data[0] & 0x60) == 0)
        return false;
    const std::vector<uint8_t> payload = NalPayload(slice, 1, kSliceHeaderBytes);
    BitReader bits(payload.data(), payload.size());
    if (bits.Ue() != 0)  // first_mb_in_slice: the frame's first slice
        return false;
    bits.Ue();  // slice_type: an IDR's are all I or SI
    const auto pps = sets.pps.find(bits.Ue());
    if (pps == sets.pps.end() || pps->second.sliceGroups)
        return false;
    const auto sps = sets.sps.find(pps->second.spsId);
    if (sps == sets.sps.end() || !sps->second.reorderingSignalled)
        return false;
    const H264Sps& seq = sps->second;
    if (seq.separateColourPlanes)
        bits.Skip(2);
    bits.Skip(seq.frameNumBits);
    // The flag is present only where the sequence allows fields. As a field is refused here, the
    // picture order fields below are read as a frame's.
    if (!seq.frameMbsOnly && bits.Flag())  // field_pic_flag
        return false;
    bits.Ue();  // idr_pic_id
    if (seq.pocType == 0) {
        bits.Skip(seq.pocLsbBits);
        if (pps->second.bottomFieldPocPresent)
            bits.Se();
    } else if (seq.pocType == 1 && !seq.deltaPocAlwaysZero) {
        bits.Se();
        if (pps->second.bottomFieldPocPresent)
            bits.Se();
    }
    // A count above 0 marks a redundant copy of a slice, not the primary picture.
    if (pps->second.redundantPicCountPresent && bits.Ue() != 0)
        return false;
    // An I slice has no reference lists nor weights: dec_ref_pic_marking.
    const bool noOutputOfPriorPictures = bits.Flag();
    return bits.Ok() && !noOutputOfPriorPictures;
}
