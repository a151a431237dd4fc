/*
 * Turns sizes and pixel format names into the geometry of a frame, and back into text.
 * ParseFrameFormat splits the text, looks the name up in a table and leaves the planes to
 * MakeFrameFormat, which lays them out and applies the length limit. PixelFormatName reads the
 * same table the other way, so the description of a parsed format parses back to it.
 */
#include "format/frame_format.h"

#include "common/wide_int.h"

namespace {

struct PixelFormat {
    const char* name;
    ChromaLayout layout;
    int bitDepth;
};

// Each pair of layout and depth stands here once, under one name. Lookups in both directions rely
// on that.
const PixelFormat kPixelFormats[] = {
    {"gray", ChromaLayout::Gray, 8},           {"gray10le", ChromaLayout::Gray, 10},
    {"gray12le", ChromaLayout::Gray, 12},      {"gray16le", ChromaLayout::Gray, 16},
    {"yuv420p", ChromaLayout::Yuv420, 8},      {"yuv420p10le", ChromaLayout::Yuv420, 10},
    {"yuv420p12le", ChromaLayout::Yuv420, 12}, {"yuv420p16le", ChromaLayout::Yuv420, 16},
    {"yuv422p", ChromaLayout::Yuv422, 8},      {"yuv422p10le", ChromaLayout::Yuv422, 10},
    {"yuv422p12le", ChromaLayout::Yuv422, 12}, {"yuv422p16le", ChromaLayout::Yuv422, 16},
    {"yuv444p", ChromaLayout::Yuv444, 8},      {"yuv444p10le", ChromaLayout::Yuv444, 10},
    {"yuv444p12le", ChromaLayout::Yuv444, 12}, {"yuv444p16le", ChromaLayout::Yuv444, 16},
};

int64_t HalfRoundedUp(int64_t size)
{
    // Adding the remainder apart avoids size + 1, which could overflow. 5 gives 2 + 1 = 3.
    return size / 2 + size % 2;
}

}  // namespace

bool ParseFrameSize(std::string_view text, int64_t& value)
{
    if (text.empty())
        return false;
    // value is overwritten even when the text is then refused.
    value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        const int digit = c - '0';
        // The test comes before the multiplication, so nothing overflows. At 461168601842738790, a
        // 4 gives exactly 2^62, while a 5 goes past it and gives kMaxFrameBytes + 1. That value
        // fails the test for each further digit, so it stays.
        value = value > (kMaxFrameBytes - digit) / 10 ? kMaxFrameBytes + 1 : value * 10 + digit;
    }
    return value > 0;
}

bool ParseWidthByHeight(std::string_view text, int64_t& width, int64_t& height)
{
    const size_t cross = text.find('x');
    // The text is split at the first x; a second one, as in "8x8x8", ends up in the height and is
    // refused as no digit. width may be set even when the height fails.
    return cross != std::string_view::npos && ParseFrameSize(text.substr(0, cross), width) &&
           ParseFrameSize(text.substr(cross + 1), height);
}

bool MakeFrameFormat(int64_t width, int64_t height, ChromaLayout layout, int bitDepth, FrameFormat& format)
{
    // With both sides at most 2^62, a plane's bytes come to at most 2^125, which 128 bits hold.
    if (width <= 0 || height <= 0 || width > kMaxFrameBytes || height > kMaxFrameBytes)
        return false;
    format = FrameFormat{};
    format.width = width;
    format.height = height;
    format.layout = layout;
    format.bitDepth = bitDepth;
    format.bytesPerSample = bitDepth > 8 ? 2 : 1;
    format.planeCount = layout == ChromaLayout::Gray ? 1 : 3;
    // 4:2:2 halves the width alone, 4:2:0 both sides. A 5x3 yuv420p frame has 15 bytes of Y at 0,
    // then 3x2 planes of U at 15 and V at 21, 27 bytes in all.
    const int64_t chromaWidth = layout == ChromaLayout::Yuv444 ? width : HalfRoundedUp(width);
    const int64_t chromaHeight = layout == ChromaLayout::Yuv420 ? HalfRoundedUp(height) : height;
    // Products are formed in 128 bits, so that no size can wrap before the limit is checked.
    Uint128 offset = 0;
    for (int i = 0; i < format.planeCount; ++i) {
        PlaneGeometry& plane = format.planes[i];
        plane.width = i == 0 ? width : chromaWidth;
        plane.height = i == 0 ? height : chromaHeight;
        const Uint128 samples = Uint128(static_cast<uint64_t>(plane.width)) * static_cast<uint64_t>(plane.height);
        const Uint128 bytes = samples * static_cast<unsigned>(format.bytesPerSample);
        // Checked before the casts below, so the values fit in int64_t. On this return format is
        // left partly filled and must not be used.
        if (offset + bytes > static_cast<uint64_t>(kMaxFrameBytes))
            return false;
        plane.samples = static_cast<int64_t>(samples);
        plane.bytes = static_cast<int64_t>(bytes);
        plane.offset = static_cast<int64_t>(offset);
        offset += bytes;
    }
    format.frameBytes = static_cast<int64_t>(offset);
    return true;
}

bool ParseFrameFormat(std::string_view text, FrameFormat& format, std::string& why)
{
    const size_t colon = text.find(':');
    const std::string_view size = text.substr(0, colon);
    // Only a missing colon means yuv420p. "64x64:" has an empty name, which matches no entry and
    // is refused.
    const std::string_view pixelName = colon == std::string_view::npos ? "yuv420p" : text.substr(colon + 1);

    const PixelFormat* pixel = nullptr;
    for (const PixelFormat& candidate : kPixelFormats)
        if (pixelName == candidate.name)
            pixel = &candidate;
    if (pixel == nullptr) {
        why = "unknown pixel format \"" + std::string(pixelName) +
              "\" (gray, yuv420p, yuv422p or yuv444p, and their 10le, 12le and 16le forms)";
        return false;
    }

    int64_t width = 0;
    int64_t height = 0;
    if (!ParseWidthByHeight(size, width, height)) {
        why = "the size must be WIDTHxHEIGHT, two whole numbers above 0";
        return false;
    }
    // Both sizes are above 0 by now, so a frame that is too long is the one cause left, and the
    // message can name it.
    if (!MakeFrameFormat(width, height, pixel->layout, pixel->bitDepth, format)) {
        why = "one frame would be longer than 2^62 bytes";
        return false;
    }
    return true;
}

std::string PixelFormatName(const FrameFormat& format)
{
    for (const PixelFormat& candidate : kPixelFormats)
        if (candidate.layout == format.layout && candidate.bitDepth == format.bitDepth)
            return candidate.name;
    // Reached for a layout and depth outside the table, such as 9 bits.
    return "?";
}

std::string DescribeFrameFormat(const FrameFormat& format)
{
    return std::to_string(format.width) + "x" + std::to_string(format.height) + ":" + PixelFormatName(format);
}

bool SameFrameFormat(const FrameFormat& a, const FrameFormat& b)
{
    // These four are what MakeFrameFormat derives the rest from, so the planes need no comparison.
    return a.width == b.width && a.height == b.height && a.layout == b.layout && a.bitDepth == b.bitDepth;
}

int64_t PeakValue(const FrameFormat& format)
{
    // The 1 is 64 bits wide, so the shift isn't limited to int's range. 10 bits give 1024 - 1 =
    // 1023.
    return (int64_t{1} << format.bitDepth) - 1;
}

int64_t PsnrPeak(const FrameFormat& format, PeakRule rule)
{
    // Scaled needs a depth of at least 8, as a shift by a negative count is undefined.
    return rule == PeakRule::Scaled ? int64_t{255} << (format.bitDepth - 8) : PeakValue(format);
}

FrameFormat WholeFileFormat(int64_t bytes)
{
    // Filled in directly, not by MakeFrameFormat, which would refuse a file of 0 bytes. The depth
    // of 8 and the one byte per sample are FrameFormat's defaults.
    FrameFormat format;
    format.width = bytes;
    format.height = 1;
    format.layout = ChromaLayout::Gray;
    format.planeCount = 1;
    format.planes[0] = PlaneGeometry{bytes, 1, bytes, 0, bytes};
    format.frameBytes = bytes;
    return format;
}
