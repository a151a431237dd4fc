// Frames scaled by libswscale, as FFmpeg's scale filter scales them.
extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <new>
#include <string>

#include "decode/decode_module.h"

namespace {

// Both frames in buffers of FFmpeg's own alignment, as the scale filter
// has them: the scaler's SIMD paths then run as they run there.
constexpr int kAlignment = 64;

// Holds one libswscale context and one pair of aligned buffers for a fixed pair of formats. Open
// has to succeed before Scale is called. Scale writes to both buffers, so one object serves one
// thread at a time.
class SwsFrameScaler final : public FrameScaler {
public:
    SwsFrameScaler(const FrameFormat& from, const FrameFormat& to) : from_(from), to_(to) {}
    ~SwsFrameScaler() override
    {
        // Both libraries' free calls accept null, so this also cleans up after an Open that
        // stopped halfway.
        sws_freeContext(context_);
        // av_image_alloc puts all planes of a frame in one block that starts at element 0, so
        // freeing that element frees them all.
        av_freep(&fromData_[0]);
        av_freep(&toData_[0]);
    }
    // A copy would hold the same context and buffers and free them a second time.
    SwsFrameScaler(const SwsFrameScaler&) = delete;
    SwsFrameScaler& operator=(const SwsFrameScaler&) = delete;

    FrameStatus Open(const std::string& filter)
    {
        // The one format found here serves as source and destination, so to_ must have the layout
        // and depth of from_.
        const AVPixelFormat pixels = av_get_pix_fmt(PixelFormatName(from_).c_str());
        if (pixels == AV_PIX_FMT_NONE)
            return Refused("libswscale has no pixel format " + PixelFormatName(from_));
        context_ = sws_alloc_context();
        if (context_ == nullptr)
            return Refused("libswscale can't make a scaler");
        // The filter's name goes in as one of libswscale's own flag names, as in
        // "bicubic+accurate_rnd+...", so it has to be spelled as the library spells it.
        const std::string flags = filter + "+accurate_rnd+full_chroma_int+full_chroma_inp+bitexact";
        // The options have to be set before sws_init_context, which builds the filters from them.
        // The chain stops at the first one refused.
        const bool set = av_opt_set_int(context_, "srcw", from_.width, 0) >= 0 &&
                         av_opt_set_int(context_, "srch", from_.height, 0) >= 0 &&
                         av_opt_set_int(context_, "src_format", pixels, 0) >= 0 &&
                         av_opt_set_int(context_, "dstw", to_.width, 0) >= 0 &&
                         av_opt_set_int(context_, "dsth", to_.height, 0) >= 0 &&
                         av_opt_set_int(context_, "dst_format", pixels, 0) >= 0 &&
                         av_opt_set(context_, "sws_flags", flags.c_str(), 0) >= 0 &&
                         av_opt_set(context_, "sws_dither", "none", 0) >= 0 &&
                         // Lanczos of a = 5, as the conditions scale; libswscale's own would be 3.
                         (filter != "lanczos" || av_opt_set_double(context_, "param0", 5, 0) >= 0);
        if (!set || sws_init_context(context_, nullptr, nullptr) < 0)
            return Refused("libswscale can't scale " + DescribeFrameFormat(from_) + " frames to " +
                           DescribeFrameFormat(to_) + " with " + filter);
        // Row lengths are rounded up to the alignment: 1000 samples of 10 bits take 2000 bytes,
        // and their row 2048. Running out of memory is thrown, not returned as a status.
        if (av_image_alloc(fromData_, fromLines_, static_cast<int>(from_.width), static_cast<int>(from_.height),
                           pixels, kAlignment) < 0 ||
            av_image_alloc(toData_, toLines_, static_cast<int>(to_.width), static_cast<int>(to_.height), pixels,
                           kAlignment) < 0)
            throw std::bad_alloc();
        return {};
    }

    void Scale(const uint8_t* from, uint8_t* to) override
    {
        for (int p = 0; p < from_.planeCount; ++p) {
            const PlaneGeometry& plane = from_.planes[p];
            const int rowBytes = static_cast<int>(plane.width * from_.bytesPerSample);
            // The caller's planes are packed, with rows exactly rowBytes apart, while the buffer's
            // rows are fromLines_ apart. Hence the copy by rows, and its reverse after scaling.
            av_image_copy_plane(fromData_[p], fromLines_[p], from + plane.offset, rowBytes, rowBytes,
                                static_cast<int>(plane.height));
        }
        // The frame goes in as a single slice, from row 0 over its full height, so one call yields
        // the whole output.
        sws_scale(context_, fromData_, fromLines_, 0, static_cast<int>(from_.height), toData_, toLines_);
        for (int p = 0; p < to_.planeCount; ++p) {
            const PlaneGeometry& plane = to_.planes[p];
            const int rowBytes = static_cast<int>(plane.width * to_.bytesPerSample);
            av_image_copy_plane(to + plane.offset, rowBytes, toData_[p], toLines_[p], rowBytes,
                                static_cast<int>(plane.height));
        }
    }

private:
    static FrameStatus Refused(const std::string& message) { return {FrameAnswer::Failed, message}; }

    FrameFormat from_;
    FrameFormat to_;
    SwsContext* context_ = nullptr;
    uint8_t* fromData_[4] = {};
    int fromLines_[4] = {};
    uint8_t* toData_[4] = {};
    int toLines_[4] = {};
};

}  // namespace

void SeqmeterMakeScaler(const std::string* filter, const FrameFormat* from, const FrameFormat* to,
                        std::unique_ptr<FrameScaler>* scaler, FrameStatus* status)
{
    auto made = std::make_unique<SwsFrameScaler>(*from, *to);
    *status = made->Open(*filter);
    // On failure *scaler is left as it was, and made frees whatever Open had set up.
    if (status->Found())
        *scaler = std::move(made);
}

const char* SeqmeterScalerVersion()
{
    // The library loaded, not the headers built with.
    static const std::string version = [] {
        // The number packs major, minor and micro as 16, 8 and 8 bits: 524644 is 8 * 65536 + 1 *
        // 256 + 100, and gives "8.1.100".
        const unsigned number = swscale_version();
        return std::to_string(number >> 16) + "." + std::to_string((number >> 8) & 255) + "." +
               std::to_string(number & 255);
    }();
    // The string is static, so the pointer stays valid after the return and the caller must not
    // free it.
    return version.c_str();
}
