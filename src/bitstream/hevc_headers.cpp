#include "bitstream/hevc_headers.h"

#include "bitstream/bit_reader.h"

HevcStart HevcPictureStart(const NalUnit& slice)
{
    const int type = HevcNalTypeOf(slice);
    if (HevcLayerOf(slice) != 0 || type < kHevcBlaWLp || type > kHevcCra || slice.size < 3)
        return HevcStart::Never;
    // first_slice_segment_in_pic_flag, then an IRAP's
    // no_output_of_prior_pics_flag: both in the first byte after the header.
    BitReader bits(slice.data + 2, 1);
    if (!bits.Flag())
        return HevcStart::Never;
    const bool noOutputOfPriorPictures = bits.Flag();
    if (type == kHevcCra)
        return HevcStart::UnlessLeading;
    return noOutputOfPriorPictures ? HevcStart::Never : HevcStart::Fresh;
}
