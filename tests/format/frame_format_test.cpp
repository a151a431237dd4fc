/*
 * Checks how a frame format's text, a size with an optional pixel format after a colon, becomes
 * the layout of a frame in bytes. One table of accepted texts is parsed and compared with the
 * format's description, sample depth and planes, whose offsets must follow one another without
 * gaps and add up to the frame's length. A second table holds refused texts with the exact reason
 * for each. Both tables go up to the limit of 2^62 bytes a frame, one from each side.
 */
#include "format/frame_format.h"

#include <gtest/gtest.h>

#include <string>

#include "format/y4m_header.h"

namespace {

// A plane's size in samples, not bytes. The fields are 64 bits wide because the accepted widths
// reach 2^62.
struct Geometry {
    int64_t width;
    int64_t height;
};

struct AcceptedFormat {
    const char* text;
    // The normal form of the text: a missing pixel format is spelled out as yuv420p and leading
    // zeros are dropped, so 0176x0144 comes back as 176x144:yuv420p.
    const char* described;
    int bitDepth;
    int planeCount;
    Geometry chroma;     // of U and V; unused for gray
    int64_t frameBytes;
};

TEST(ParseFrameFormat, AcceptedFormatsAndTheirPlanes)
{
    // Worked out for 5x3 in yuv420p: chroma is (5 + 1) / 2 = 3 by (3 + 1) / 2 = 2, so the frame
    // takes 15 + 2 * 6 = 27 bytes. Above 8 bits each sample takes two bytes, so 1x1:yuv420p10le
    // has 3 samples and 6 bytes.
    const AcceptedFormat cases[] = {
        {"176x144", "176x144:yuv420p", 8, 3, {88, 72}, 176 * 144 * 3 / 2},
        {"176x144:yuv420p", "176x144:yuv420p", 8, 3, {88, 72}, 38016},
        {"5x3", "5x3:yuv420p", 8, 3, {3, 2}, 15 + 2 * 6},  // odd sizes round chroma up
        {"5x3:yuv422p", "5x3:yuv422p", 8, 3, {3, 3}, 15 + 2 * 9},
        {"5x3:yuv444p", "5x3:yuv444p", 8, 3, {5, 3}, 45},
        {"5x3:gray", "5x3:gray", 8, 1, {0, 0}, 15},
        {"1x1:yuv420p10le", "1x1:yuv420p10le", 10, 3, {1, 1}, 6},
        {"1920x1080:yuv420p10le", "1920x1080:yuv420p10le", 10, 3, {960, 540}, 1920 * 1080 * 3},
        {"4x2:yuv422p12le", "4x2:yuv422p12le", 12, 3, {2, 2}, 2 * (8 + 4 + 4)},
        {"3x3:yuv444p16le", "3x3:yuv444p16le", 16, 3, {3, 3}, 54},
        {"7x1:gray10le", "7x1:gray10le", 10, 1, {0, 0}, 14},
        {"7x1:gray12le", "7x1:gray12le", 12, 1, {0, 0}, 14},
        {"7x1:gray16le", "7x1:gray16le", 16, 1, {0, 0}, 14},
        {"0176x0144", "176x144:yuv420p", 8, 3, {88, 72}, 38016},
        // 2^31 x 2^30 samples of 8 bits, a half again for chroma: 3 * 2^60 bytes.
        {"2147483648x1073741824", "2147483648x1073741824:yuv420p", 8, 3, {1073741824, 536870912}, 3 * (int64_t{1} << 60)},
        {"4611686018427387904x1:gray", "4611686018427387904x1:gray", 8, 1, {0, 0}, int64_t{1} << 62},
    };
    for (const AcceptedFormat& c : cases) {
        SCOPED_TRACE(c.text);
        FrameFormat format;
        std::string why;
        ASSERT_TRUE(ParseFrameFormat(c.text, format, why)) << why;
        EXPECT_EQ(DescribeFrameFormat(format), c.described);
        EXPECT_EQ(format.bitDepth, c.bitDepth);
        // 10, 12 and 16 bits all take two bytes, so their frames are equally long and differ only
        // in the peak value.
        EXPECT_EQ(format.bytesPerSample, c.bitDepth > 8 ? 2 : 1);
        // The peak follows the depth and not the storage: 1023 for 10 bits, though two bytes could
        // hold 65535.
        EXPECT_EQ(PeakValue(format), (int64_t{1} << c.bitDepth) - 1);
        // Stops the case on a mismatch, because the loop below indexes the planes by this count.
        ASSERT_EQ(format.planeCount, c.planeCount);
        EXPECT_EQ(format.frameBytes, c.frameBytes);
        // Running sum of the bytes of the planes already passed, which is where the next one must
        // start. For 176x144:yuv420p the offsets are 0, 25344 and 31680, and the sum ends at
        // 38016.
        int64_t offset = 0;
        for (int i = 0; i < format.planeCount; ++i) {
            const PlaneGeometry& plane = format.planes[i];
            EXPECT_EQ(plane.width, i == 0 ? format.width : c.chroma.width) << "plane " << i;
            EXPECT_EQ(plane.height, i == 0 ? format.height : c.chroma.height) << "plane " << i;
            EXPECT_EQ(plane.samples, plane.width * plane.height);
            EXPECT_EQ(plane.offset, offset);
            EXPECT_EQ(plane.bytes, plane.samples * format.bytesPerSample);
            offset += plane.bytes;
        }
        // The planes fill the frame exactly, with no padding after the last one.
        EXPECT_EQ(offset, format.frameBytes);
    }
}

// The reasons are compared word for word, so rewording a message means changing it here too.
TEST(ParseFrameFormat, RefusedFormatsSayWhy)
{
    const char* const kSize = "the size must be WIDTHxHEIGHT, two whole numbers above 0";
    const char* const kTooLong = "one frame would be longer than 2^62 bytes";
    struct Refused {
        const char* text;
        std::string why;
    };
    // The size rows refuse signs, spaces, a capital X, zero and a missing or third number. The
    // length rows start one byte past the limit, at 2^62 + 1, and go on to products that don't fit
    // 64 bits, which must be refused and not wrap round to a small length. The pixel format rows
    // show that names match exactly, case and trailing space included, and that the message quotes
    // the text as given.
    const Refused cases[] = {
        {"", kSize},
        {"0x0", kSize},
        {"0x144", kSize},
        {"176x0", kSize},
        {"-176x144", kSize},
        {"176x-144", kSize},
        {"+176x144", kSize},
        {" 176x144", kSize},
        {"176 x144", kSize},
        {"176X144", kSize},
        {"176x", kSize},
        {"x144", kSize},
        {"176", kSize},
        {"176x144x2", kSize},
        {"99999999999999999999x1", kTooLong},  // past 64 bits
        {"4611686018427387905x1:gray", kTooLong},
        {"4611686018427387904x2:gray", kTooLong},
        {"2147483648x2147483648", kTooLong},   // 1.5 * 2^62 bytes with chroma
        {"4611686018427387904x4611686018427387904:yuv444p16le", kTooLong},
        {"176x144:", "unknown pixel format \"\" (gray, yuv420p, yuv422p or yuv444p, and their 10le, 12le and 16le forms)"},
        {"176x144:yuv420", "unknown pixel format \"yuv420\" (gray, yuv420p, yuv422p or yuv444p, and their 10le, 12le and 16le forms)"},
        {"176x144:YUV420P", "unknown pixel format \"YUV420P\" (gray, yuv420p, yuv422p or yuv444p, and their 10le, 12le and 16le forms)"},
        {"176x144:yuv420p10", "unknown pixel format \"yuv420p10\" (gray, yuv420p, yuv422p or yuv444p, and their 10le, 12le and 16le forms)"},
        {"176x144:yuv420p10be", "unknown pixel format \"yuv420p10be\" (gray, yuv420p, yuv422p or yuv444p, and their 10le, 12le and 16le forms)"},
        {"176x144:yuv420p ", "unknown pixel format \"yuv420p \" (gray, yuv420p, yuv422p or yuv444p, and their 10le, 12le and 16le forms)"},
        {"176x144:gray8", "unknown pixel format \"gray8\" (gray, yuv420p, yuv422p or yuv444p, and their 10le, 12le and 16le forms)"},
        {"176x144:yuv420p:x", "unknown pixel format \"yuv420p:x\" (gray, yuv420p, yuv422p or yuv444p, and their 10le, 12le and 16le forms)"},
    };
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.text);
        // Made anew for each case, so nothing is carried over from the one before. What a refused
        // text leaves in it isn't checked.
        FrameFormat format;
        std::string why;
        EXPECT_FALSE(ParseFrameFormat(c.text, format, why));
        EXPECT_EQ(why, c.why);
    }
}

}  // namespace
