#ifndef SEQMETER_DECODE_MODULE_FRAME_DIGEST_H
#define SEQMETER_DECODE_MODULE_FRAME_DIGEST_H

// A decoded frame's digest, to tell two decoders' frames apart without
// keeping them: its size, pixel format and every sample, padding left out.

#include <cstdint>

extern "C" {
#include <libavutil/frame.h>
}

namespace decode_module {

struct FrameDigest {
    uint64_t low = 0;
    uint64_t high = 0;

    bool operator==(const FrameDigest&) const = default;
};

FrameDigest DigestOf(const AVFrame& frame);

}  // namespace decode_module

#endif
