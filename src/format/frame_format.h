#ifndef SEQMETER_FORMAT_FRAME_FORMAT_H
#define SEQMETER_FORMAT_FRAME_FORMAT_H

#include <cstdint>
#include <string>
#include <string_view>

// How the chroma planes of a frame are sampled; Gray frames have Y alone.
enum class ChromaLayout { Gray, Yuv420, Yuv422, Yuv444 };

struct PlaneGeometry {
    int64_t width = 0;    // samples per row
    int64_t height = 0;   // rows
    int64_t samples = 0;  // width * height
    int64_t offset = 0;   // first byte of the plane within the frame
    int64_t bytes = 0;    // samples * bytes per sample
};

constexpr int kMaxPlanes = 3;

// The geometry of one frame: planes stored one after another, Y then U then V,
// samples of more than 8 bits as 16-bit little-endian words. Made once by
// MakeFrameFormat, which derives every plane's size and place.
struct FrameFormat {
    int64_t width = 0;
    int64_t height = 0;
    ChromaLayout layout = ChromaLayout::Yuv420;
    int bitDepth = 8;
    int bytesPerSample = 1;
    int planeCount = 0;
    PlaneGeometry planes[kMaxPlanes];
    int64_t frameBytes = 0;
};

// Longest frame accepted: offsets of frames within a file stay far from 2^63.
constexpr int64_t kMaxFrameBytes = int64_t{1} << 62;

// Reads a positive decimal width or height: digits only, no sign and no
// spaces. A size past kMaxFrameBytes reads as kMaxFrameBytes + 1, for
// MakeFrameFormat to refuse.
bool ParseFrameSize(std::string_view text, int64_t& value);

// Reads "WIDTHxHEIGHT", each as ParseFrameSize reads it.
bool ParseWidthByHeight(std::string_view text, int64_t& width, int64_t& height);

// Fills format from a size, a layout and a depth; false when the size is not
// positive or a frame would be longer than kMaxFrameBytes.
bool MakeFrameFormat(int64_t width, int64_t height, ChromaLayout layout, int bitDepth, FrameFormat& format);

// Reads "WIDTHxHEIGHT" or "WIDTHxHEIGHT:PIXFMT", PIXFMT one of FFmpeg's names
// (gray, gray10le, yuv420p, yuv422p12le, ...); the size alone means yuv420p.
// False, with the reason in why, for anything else.
bool ParseFrameFormat(std::string_view text, FrameFormat& format, std::string& why);

// FFmpeg's name of the layout and depth, such as "yuv420p10le".
std::string PixelFormatName(const FrameFormat& format);

// "WIDTHxHEIGHT:PIXFMT", as ParseFrameFormat reads it.
std::string DescribeFrameFormat(const FrameFormat& format);

bool SameFrameFormat(const FrameFormat& a, const FrameFormat& b);

// A frame file measured without a format: one plane of 8-bit samples, each
// of its bytes one sample.
FrameFormat WholeFileFormat(int64_t bytes);

// The largest sample value, 2^depth - 1, which PSNR takes as the peak by
// default, and SSIM always.
int64_t PeakValue(const FrameFormat& format);

// PSNR's peak: the largest sample value (Max), or 255 * 2^(depth - 8), as
// the AOM common test conditions take it (Scaled): 1020 at 10 bits, 4080 at
// 12, 65280 at 16. The two agree at 8 bits.
enum class PeakRule { Max, Scaled };
int64_t PsnrPeak(const FrameFormat& format, PeakRule rule);

#endif
