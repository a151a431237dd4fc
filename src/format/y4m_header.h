#ifndef SEQMETER_FORMAT_Y4M_HEADER_H
#define SEQMETER_FORMAT_Y4M_HEADER_H

#include <cstdint>
#include <string>
#include <string_view>

#include "format/frame_format.h"

// What every YUV4MPEG2 file and stream starts with.
constexpr std::string_view kY4mMagic = "YUV4MPEG2 ";

// Longest header or FRAME line read, its line break included; a longer one is
// taken for a line that never ends.
constexpr size_t kMaxY4mLineBytes = 64 * 1024;

// True when a pattern names YUV4MPEG2 files: it ends in ".y4m".
bool NamesY4mFile(std::string_view pattern);

// Reads the frame format from a YUV4MPEG2 header line (without its line
// break): the magic "YUV4MPEG2 ", then tags separated by spaces, of which W,
// H and C count and the others are read past. False, with the reason in why,
// when it holds no frame format this tool can measure.
bool ParseY4mHeader(std::string_view line, FrameFormat& format, std::string& why);

// The frame rate a header line's F tag gives, "F30000:1001" as 30000 and
// 1001; false where it has none, or one that is not two whole numbers
// above 0.
bool Y4mFrameRate(std::string_view line, int64_t& numerator, int64_t& denominator);

// True for a frame line (without its line break): "FRAME" alone or followed
// by a space and parameters.
bool IsY4mFrameLine(std::string_view line);

// True for the start of one: a FRAME line cut anywhere, even inside "FRAME".
bool IsY4mFrameLineStart(std::string_view bytes);

#endif
