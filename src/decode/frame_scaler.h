#ifndef SEQMETER_DECODE_FRAME_SCALER_H
#define SEQMETER_DECODE_FRAME_SCALER_H

#include <cstdint>
#include <memory>
#include <string>

#include "format/frame_format.h"
#include "input/frame_source.h"

// Scales whole frames of one format to another size, the pixel format
// kept, as libswscale does with a filter and the options FFmpeg's
// `-sws_flags FILTER+accurate_rnd+full_chroma_int+full_chroma_inp+bitexact
// -sws_dither none` give it (lanczos with a = 5, its param0): so a frame
// scaled here is the frame `ffmpeg -vf scale=W:H` makes with them. One
// frame at a time a scaler: a thread takes a scaler of its own.
class FrameScaler {
public:
    virtual ~FrameScaler() = default;
    // from holds one frame of the scaler's source format, to one of its target's.
    virtual void Scale(const uint8_t* from, uint8_t* to) = 0;
};

// The filters -Z takes: lanczos, bicubic, bilinear, spline, neighbor.
bool IsScaleFilter(const std::string& filter);

// A scaler of the decoding module, which links libswscale; refused in a
// build without it, or where libswscale refuses the formats.
FrameStatus MakeFrameScaler(const std::string& filter, const FrameFormat& from, const FrameFormat& to,
                            std::unique_ptr<FrameScaler>& scaler);

// libswscale's version, as the report records it ("6.7.100").
std::string ScalerLibraryVersion();

#endif
