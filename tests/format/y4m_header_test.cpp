/*
 * Checks the reading of YUV4MPEG2 text: the header line, the line before each frame, and the
 * ending of a file name. A header goes in without its newline and comes out either as a
 * FrameFormat, compared through its printed description, or as a refusal whose reason is compared
 * word for word.
 */
#include "format/y4m_header.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ParseY4mHeader, ColourSpacesAndTags)
{
    struct Accepted {
        const char* line;
        const char* described;
    };
    // W and H may come in either order, and a header without a C tag means yuv420p. The variants
    // jpeg, mpeg2 and paldv lead to that same format. Tags that do not bear on the layout are
    // passed over whatever they hold, so F0:0 is accepted.
    const Accepted cases[] = {
        {"YUV4MPEG2 W176 H144 F25:1 Ip A1:1 C420jpeg XYSCSS=420JPEG", "176x144:yuv420p"},
        {"YUV4MPEG2 W176 H144", "176x144:yuv420p"},  // no C tag
        {"YUV4MPEG2 H144 W176 C420mpeg2", "176x144:yuv420p"},
        {"YUV4MPEG2 W5 H3 C420paldv", "5x3:yuv420p"},
        {"YUV4MPEG2 W5 H3 C420", "5x3:yuv420p"},
        {"YUV4MPEG2 W5 H3 C422", "5x3:yuv422p"},
        {"YUV4MPEG2 W5 H3 C444", "5x3:yuv444p"},
        {"YUV4MPEG2 W5 H3 Cmono", "5x3:gray"},
        {"YUV4MPEG2 W5 H3 C420p10 XYSCSS=420P10", "5x3:yuv420p10le"},
        {"YUV4MPEG2 W5 H3 C420p12", "5x3:yuv420p12le"},
        {"YUV4MPEG2 W5 H3 C420p16", "5x3:yuv420p16le"},
        {"YUV4MPEG2 W5 H3 C422p10", "5x3:yuv422p10le"},
        {"YUV4MPEG2 W5 H3 C422p12", "5x3:yuv422p12le"},
        {"YUV4MPEG2 W5 H3 C422p16", "5x3:yuv422p16le"},
        {"YUV4MPEG2 W5 H3 C444p10", "5x3:yuv444p10le"},
        {"YUV4MPEG2 W5 H3 C444p12", "5x3:yuv444p12le"},
        {"YUV4MPEG2 W5 H3 C444p16", "5x3:yuv444p16le"},
        {"YUV4MPEG2 W5 H3 Cmono10", "5x3:gray10le"},
        {"YUV4MPEG2 W5 H3 Cmono12", "5x3:gray12le"},
        {"YUV4MPEG2 W5 H3 Cmono16", "5x3:gray16le"},
        {"YUV4MPEG2  W5   H3  ", "5x3:yuv420p"},       // runs of spaces
        {"YUV4MPEG2 W9 H9 W5 H3 C444 Cmono", "5x3:gray"},  // the last of a tag counts
        {"YUV4MPEG2 W5 H3 X Ix F0:0 A0:0 XCOLORRANGE=LIMITED", "5x3:yuv420p"},
    };
    for (const Accepted& c : cases) {
        SCOPED_TRACE(c.line);
        // Format and reason are fresh for each row, so no row can pass on what an earlier one left
        // behind.
        FrameFormat format;
        std::string why;
        ASSERT_TRUE(ParseY4mHeader(c.line, format, why)) << why;
        EXPECT_EQ(DescribeFrameFormat(format), c.described);
    }
}

TEST(ParseY4mHeader, RefusedHeadersSayWhy)
{
    struct Refused {
        const char* line;
        const char* why;
    };
    // The opening word is checked together with its space, so a bare YUV4MPEG2 is refused like an
    // unknown word. A width of twenty digits is still a well-formed number and fails on the frame
    // size instead, unlike W5x. A carriage return is not stripped: it counts as part of the
    // height.
    const Refused cases[] = {
        {"", "it does not start with \"YUV4MPEG2 \""},
        {"YUV4MPEG2", "it does not start with \"YUV4MPEG2 \""},
        {"YUV4MPEG W5 H3", "it does not start with \"YUV4MPEG2 \""},
        {"yuv4mpeg2 W5 H3", "it does not start with \"YUV4MPEG2 \""},
        {"YUV4MPEG2 H3", "no width (W)"},
        {"YUV4MPEG2 W5", "no height (H)"},
        {"YUV4MPEG2 W5 H3 C411", "unsupported colour space \"C411\""},
        {"YUV4MPEG2 W5 H3 C420p9", "unsupported colour space \"C420p9\""},
        {"YUV4MPEG2 W5 H3 C444alpha", "unsupported colour space \"C444alpha\""},
        {"YUV4MPEG2 W5 H3 C", "unsupported colour space \"C\""},
        {"YUV4MPEG2 W0 H3", "bad width \"W0\""},
        {"YUV4MPEG2 W-5 H3", "bad width \"W-5\""},
        {"YUV4MPEG2 W5x H3", "bad width \"W5x\""},
        {"YUV4MPEG2 W5 H", "bad height \"H\""},
        {"YUV4MPEG2 W5 H3\r", "bad height \"H3\r\""},
        {"YUV4MPEG2 W99999999999999999999 H3", "one frame would be longer than 2^62 bytes"},
    };
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.line);
        FrameFormat format;
        std::string why;
        EXPECT_FALSE(ParseY4mHeader(c.line, format, why));
        EXPECT_EQ(why, c.why);
    }
}

TEST(IsY4mFrameLine, PlainAndWithParameters)
{
    // FRAME must either be the whole line or be followed by a space, which is why FRAMES fails.
    EXPECT_TRUE(IsY4mFrameLine("FRAME"));
    EXPECT_TRUE(IsY4mFrameLine("FRAME Ip XFOO=1"));
    EXPECT_TRUE(IsY4mFrameLine("FRAME "));
    EXPECT_FALSE(IsY4mFrameLine("FRAMES"));
    EXPECT_FALSE(IsY4mFrameLine("FRAM"));
    EXPECT_FALSE(IsY4mFrameLine(" FRAME"));
    EXPECT_FALSE(IsY4mFrameLine(""));
}

TEST(NamesY4mFile, ByTheEndingAlone)
{
    // The ending includes its dot and is case-sensitive. What stands before it does not matter, be
    // it a pattern or nothing.
    EXPECT_TRUE(NamesY4mFile("a.y4m"));
    EXPECT_TRUE(NamesY4mFile("seq%03d.y4m"));
    EXPECT_TRUE(NamesY4mFile(".y4m"));
    EXPECT_FALSE(NamesY4mFile("a.Y4M"));
    EXPECT_FALSE(NamesY4mFile("a.y4m.yuv"));
    EXPECT_FALSE(NamesY4mFile("y4m"));
    EXPECT_FALSE(NamesY4mFile(""));
}

}  // namespace
