/*
 * Takes apart the text lines of a YUV4MPEG2 file or stream, which callers hand over already read
 * and without their line breaks. The header functions skip the magic and walk the tags between
 * spaces, one to build the frame format and the other to find the rate, while the last two judge
 * FRAME lines. They share only a constant table of colour spaces, so they may be called in any
 * order.
 */
#include "format/y4m_header.h"

#include <algorithm>

namespace {

struct ColourSpace {
    const char* tag;
    ChromaLayout layout;
    int bitDepth;
};

// The C values FFmpeg and the mjpegtools write; no C tag at all means 420jpeg.
const ColourSpace kColourSpaces[] = {
    {"420jpeg", ChromaLayout::Yuv420, 8}, {"420mpeg2", ChromaLayout::Yuv420, 8},
    {"420paldv", ChromaLayout::Yuv420, 8}, {"420", ChromaLayout::Yuv420, 8},
    {"422", ChromaLayout::Yuv422, 8},     {"444", ChromaLayout::Yuv444, 8},
    {"mono", ChromaLayout::Gray, 8},      {"420p10", ChromaLayout::Yuv420, 10},
    {"420p12", ChromaLayout::Yuv420, 12}, {"420p16", ChromaLayout::Yuv420, 16},
    {"422p10", ChromaLayout::Yuv422, 10}, {"422p12", ChromaLayout::Yuv422, 12},
    {"422p16", ChromaLayout::Yuv422, 16}, {"444p10", ChromaLayout::Yuv444, 10},
    {"444p12", ChromaLayout::Yuv444, 12}, {"444p16", ChromaLayout::Yuv444, 16},
    {"mono10", ChromaLayout::Gray, 10},   {"mono12", ChromaLayout::Gray, 12},
    {"mono16", ChromaLayout::Gray, 16},
};

}  // namespace

bool NamesY4mFile(std::string_view pattern)
{
    return pattern.size() >= 4 && pattern.substr(pattern.size() - 4) == ".y4m";
}

bool Y4mFrameRate(std::string_view line, int64_t& numerator, int64_t& denominator)
{
    // The magic is skipped by its length and not checked here. The min keeps substr from throwing
    // on a line shorter than the magic.
    std::string_view rest = line.substr(std::min(line.size(), kY4mMagic.size()));
    while (!rest.empty()) {
        const size_t end = rest.find(' ');
        const std::string_view tag = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (tag.empty() || tag[0] != 'F')
            continue;
        // The first F tag decides, even when it is malformed. In "F30000:1001" the colon is at 6,
        // so substr(1, 5) gives "30000" and substr(7) gives "1001". The outputs may be set before
        // a later test fails, so they count only on true.
        const size_t colon = tag.find(':');
        return colon != std::string_view::npos && ParseFrameSize(tag.substr(1, colon - 1), numerator) &&
               ParseFrameSize(tag.substr(colon + 1), denominator) && numerator <= kMaxFrameBytes &&
               denominator <= kMaxFrameBytes;
    }
    return false;
}

bool ParseY4mHeader(std::string_view line, FrameFormat& format, std::string& why)
{
    if (line.substr(0, kY4mMagic.size()) != kY4mMagic) {
        why = "it does not start with \"YUV4MPEG2 \"";
        return false;
    }
    int64_t width = 0;
    int64_t height = 0;
    // Stays in force when no C tag comes, so 420jpeg must remain the table's first row.
    const ColourSpace* colour = &kColourSpaces[0];
    std::string_view rest = line.substr(kY4mMagic.size());
    while (!rest.empty()) {
        const size_t end = rest.find(' ');
        const std::string_view tag = rest.substr(0, end);
        // After the last tag end is npos, and npos + 1 would wrap to 0 and walk the same text
        // again without end.
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (tag.empty())
            continue;
        const std::string_view value = tag.substr(1);
        if (tag[0] == 'W' && !ParseFrameSize(value, width)) {
            why = "bad width \"" + std::string(tag) + "\"";
            return false;
        }
        if (tag[0] == 'H' && !ParseFrameSize(value, height)) {
            why = "bad height \"" + std::string(tag) + "\"";
            return false;
        }
        if (tag[0] == 'C') {
            // Cleared first, so that an unknown tag can't keep the default or an earlier C tag's
            // row. The whole value must match: "C420p10" finds the 10-bit row, not "420".
            colour = nullptr;
            for (const ColourSpace& candidate : kColourSpaces)
                if (value == candidate.tag)
                    colour = &candidate;
            if (colour == nullptr) {
                why = "unsupported colour space \"" + std::string(tag) + "\"";
                return false;
            }
        }
    }
    // Zero still stands for a tag that never came.
    if (width == 0 || height == 0) {
        why = width == 0 ? "no width (W)" : "no height (H)";
        return false;
    }
    if (!MakeFrameFormat(width, height, colour->layout, colour->bitDepth, format)) {
        why = "one frame would be longer than 2^62 bytes";
        return false;
    }
    return true;
}

bool IsY4mFrameLine(std::string_view line)
{
    // The size test comes before line[5] is read; "FRAMES" is refused.
    return line.substr(0, 5) == "FRAME" && (line.size() == 5 || line[5] == ' ');
}

bool IsY4mFrameLineStart(std::string_view bytes)
{
    // Cut bytes such as "FRA" are compared with as many letters of "FRAME". No bytes at all are
    // not a start.
    return IsY4mFrameLine(bytes) || (!bytes.empty() && std::string_view("FRAME").substr(0, bytes.size()) == bytes);
}
