/*
 * Feeds a frame to a 128-bit XXH3 hash in pieces, its shape first and then its planes row by row,
 * so frames with different line sizes can still compare equal.
 */
#include "decode/module/frame_digest.h"

#include <new>

#include <xxhash.h>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

namespace decode_module {

FrameDigest DigestOf(const AVFrame& frame)
{
    XXH3_state_t* const state = XXH3_createState();
    if (state == nullptr)
        throw std::bad_alloc();
    XXH3_128bits_reset(state);
    // Keeps apart frames whose bytes agree but whose layout differs, such as 4x2 and 2x4.
    const int shape[] = {frame.width, frame.height, frame.format};
    XXH3_128bits_update(state, shape, sizeof shape);
    const auto format = static_cast<AVPixelFormat>(frame.format);
    const AVPixFmtDescriptor* const descriptor = av_pix_fmt_desc_get(format);
    // A format without a descriptor is digested by its shape alone.
    const int planes = descriptor != nullptr ? av_pix_fmt_count_planes(format) : 0;
    for (int p = 0; p < planes; ++p) {
        const int rowBytes = av_image_get_linesize(format, frame.width, p);
        const bool chroma = p == 1 || p == 2;
        // Rounded up: 1081 rows halved give 541 chroma rows. A fourth plane has full height.
        const int rows = chroma ? AV_CEIL_RSHIFT(frame.height, descriptor->log2_chroma_h) : frame.height;
        for (int row = 0; row < rows && rowBytes > 0; ++row)
            XXH3_128bits_update(state, frame.data[p] + static_cast<ptrdiff_t>(row) * frame.linesize[p],
                                static_cast<size_t>(rowBytes));
    }
    const XXH128_hash_t hash = XXH3_128bits_digest(state);
    XXH3_freeState(state);
    return {hash.low64, hash.high64};
}

}  // namespace decode_module
