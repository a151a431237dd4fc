// End-to-end runs with frame formats: -f, sequence files and YUV4MPEG2, each
// case every byte the run prints, on frames made in a temporary folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "run_harness.h"

namespace {

// Joins the header, a newline and then, for each frame, the marker line, a newline and the
// samples. Header and marker must come without a newline of their own. One marker serves all the
// frames, so rows that mix markers or break one build their file by hand or append to the result.
// Frame lengths are not checked against the header, which lets a cut-short row pass three bytes
// for a 2x2 frame. Samples are held in std::string because a sample of 0 is a NUL byte, which
// would end a C string.
std::string Y4m(const std::string& header, const std::vector<std::string>& frames, const std::string& frameLine = "FRAME")
{
    std::string file = header + "\n";
    for (const std::string& frame : frames)
        file += frameLine + "\n" + frame;
    return file;
}

// Makes raw sequences of equal frames; a count of zero gives an empty string. Two copies of a
// 24-byte 4x4 frame make 48 bytes, enough for frames 0 and 1.
std::string Repeat(const std::string& text, int times)
{
    std::string repeated;
    for (int i = 0; i < times; ++i)
        repeated += text;
    return repeated;
}

// A 4x4 4:2:0 frame: 16 Y samples, then 2x2 of U and of V.
std::string Frame420(unsigned char y, unsigned char u, unsigned char v)
{
    // 16 + 4 + 4 gives the 24 bytes that -f 4x4 asks for, since a size without a pixel format
    // means yuv420p. When U alone is off by 1, its four squared errors sum to 4. The U column is
    // then 48.130804, and the last column has a mean of 4/24, which gives 48.130804 + 10 log10(6)
    // = 55.912316.
    return Flat(16, y) + Flat(4, u) + Flat(4, v);
}

// 2x2 gray frames whose every sample is the frame's value; measured against
// zeros, value k prints the PSNR of a difference of k everywhere.
std::string GraySequence(std::initializer_list<unsigned char> values)
{
    // Frames follow one another without header or marker, so frame k starts at byte 4k: the values
    // 0, 1, 2 give 12 bytes, with frame 2 at byte 8. Adding Flat(3, 1) to a single frame makes 7
    // bytes, which is no multiple of 4 and so gets the file refused.
    std::string frames;
    for (const unsigned char value : values)
        frames += Flat(4, value);
    return frames;
}

// These strings and the sequences below must stay above the case table: objects at namespace scope
// in one file are initialized in the order of their definitions, and the rows read them while they
// are built. The value belongs to identical 8-bit samples, where a mean squared error of 1e-5
// takes the place of zero: 10 log10(255^2 / 1e-5) = 48.130804 + 50.
const std::string kSame = "98.130804";
// Samples that are all off by 1 have a mean squared error of 1, which leaves 20 log10(255).
const std::string kOff1 = "48.130804";
// Off by 2 everywhere is a mean squared error of 4, which takes 10 log10(4) = 6.020600 from the
// value for 1. As frames of 0, 1 and 2 give three different values against zeros, reading the
// wrong frame shows in the printed line.
const std::string kOff2 = "42.110204";
// With its newline this header takes 36 bytes, and a plain frame takes 6 for the marker line plus
// 4 samples. One frame thus makes a file of 46 bytes and two make 56, the numbers in the error for
// a frame file that holds two. The same stride of 10 is behind the rows that mimic plain frames:
// "FRAME " and four x fill 10 bytes, so the FRAME that ends the parameters lies just where a
// second plain marker would.
const std::string kGrayHeader = "YUV4MPEG2 W2 H2 F25:1 Ip A1:1 Cmono";

// Files whose frames are 2x2 gray, 0, 1 and 2 everywhere, and their match of zeros.
const Files kGraySequences = {{"o.yuv", GraySequence({0, 1, 2})}, {"z.yuv", GraySequence({0, 0, 0})}};

// Follows the quoted name in errors about an unknown pixel format; errors about the size end
// without it. The leading space belongs to the message, as the rows append this text straight
// after the closing quote.
const std::string kFormatHint = " (gray, yuv420p, yuv422p or yuv444p, and their 10le, 12le and 16le forms)";

// A row holds a title, the argument words, the files by name, the expected output, the expected
// error text and the exit status. The two rows with a seventh string, both run with -o, repeat the
// printed lines there. A name with a conversion, such as o%d, means one file per frame; a name
// without one is a sequence file. -a and -b bound the frame numbers and -d gives the first
// reconstruction number: -a 1 -b 2 -d 0 measures original frames 1 and 2 against frames 0 and 1.
const RunCase kFormatCases[] = {
    // Known answers, worked out by hand.
    {"only U differs: MSE 1 there, 4/24 over all",
     {"-a", "0", "-b", "0", "-s", "o%d", "-r", "r%d", "-f", "4x4"},
     {{"o0", Frame420(10, 20, 30)}, {"r0", Frame420(10, 21, 30)}},
     kSame + " " + kOff1 + " " + kSame + " 55.912316\n", "", 0},
    {"10-bit 0 against 1023", {"-a", "0", "-b", "0", "-s", "o%d", "-r", "r%d", "-f", "4x4:yuv420p10le"},
     {{"o0", Flat16(24, 0)}, {"r0", Flat16(24, 1023)}}, "0.000000 0.000000 0.000000 0.000000\n", "", 0},
    {"10-bit off by 1: 20 log10(1023)", {"-a", "0", "-b", "0", "-s", "o%d", "-r", "r%d", "-f", "4x4:yuv420p10le"},
     {{"o0", Flat16(24, 512)}, {"r0", Flat16(24, 513)}}, "60.197513 60.197513 60.197513 60.197513\n", "", 0},
    {"12-bit 4:2:2 off by 2: 20 log10(4095 / 2)",
     {"-a", "0", "-b", "0", "-s", "o%d", "-r", "r%d", "-f", "4x2:yuv422p12le"},
     {{"o0", Flat16(16, 4000)}, {"r0", Flat16(16, 3998)}}, "66.224478 66.224478 66.224478 66.224478\n", "", 0},
    {"5x3 4:2:0: chroma is 3x2, and only its last column differs, by 3: U MSE 3, all 18/27",
     {"-a", "0", "-b", "0", "-s", "o%d", "-r", "r%d", "-f", "5x3:yuv420p"},
     {{"o0", Flat(15, 0) + Flat(6, 50) + Flat(6, 60)},
      {"r0", Flat(15, 0) + std::string("\x32\x32\x35\x32\x32\x35", 6) + Flat(6, 60)}},
     kSame + " 43.359591 " + kSame + " 49.891716\n", "", 0},
    {"gray prints one column", {"-a", "0", "-b", "0", "-s", "o%d", "-r", "r%d", "-f", "2x2:gray10le"},
     {{"o0", Flat16(4, 0)}, {"r0", Flat16(3, 0) + Flat16(1, 1023)}}, "6.020600\n", "", 0},
    {"16-bit full swing", {"-a", "0", "-b", "0", "-s", "o%d", "-r", "r%d", "-f", "3x1:gray16le"},
     {{"o0", Flat16(3, 0)}, {"r0", Flat16(3, 65535)}}, "0.000000\n", "", 0},
    {"identical 10-bit frames: peak 1023 over a mean of 1e-5",
     {"-a", "0", "-b", "0", "-s", "o%d", "-r", "r%d", "-f", "2x2:yuv444p10le"},
     {{"o0", Flat16(12, 7)}, {"r0", Flat16(12, 7)}}, "110.197513 110.197513 110.197513 110.197513\n", "", 0},
    {"a later -f wins", {"-a", "0", "-b", "0", "-s", "o%d", "-r", "r%d", "-f", "9x9", "-f", "2x2:gray"},
     {{"o0", Flat(4, 1)}, {"r0", Flat(4, 2)}}, kOff1 + "\n", "", 0},

    // Which file holds which frame.
    {"a sequence file against frame files", {"-a", "0", "-b", "2", "-s", "o.yuv", "-r", "z%d", "-f", "2x2:gray"},
     {{"o.yuv", GraySequence({0, 1, 2})}, {"z0", Flat(4, 0)}, {"z1", Flat(4, 0)}, {"z2", Flat(4, 0)}},
     kSame + "\n" + kOff1 + "\n" + kOff2 + "\n", "", 0},
    {"the same frames as frame files", {"-a", "0", "-b", "2", "-s", "o%d", "-r", "z.yuv", "-f", "2x2:gray"},
     {{"o0", Flat(4, 0)}, {"o1", Flat(4, 1)}, {"o2", Flat(4, 2)}, {"z.yuv", GraySequence({0, 0, 0})}},
     kSame + "\n" + kOff1 + "\n" + kOff2 + "\n", "", 0},
    {"positions from nStart, reconstructions from nStartRec",
     {"-a", "1", "-b", "2", "-d", "0", "-s", "o.yuv", "-r", "o.yuv", "-f", "2x2:gray"}, kGraySequences,
     kOff1 + "\n" + kOff1 + "\n", "", 0},
    {"a list that jumps backwards", {"-a", "0", "-b", "3", "-s", "o.yuv", "-r", "z.yuv", "-f", "2x2:gray", "-l", "list"},
     {{"o.yuv", GraySequence({0, 1, 2})}, {"z.yuv", GraySequence({0, 0, 0, 0})}, {"list", "2\n0\n1\n2\n"}},
     kOff2 + "\n" + kSame + "\n" + kOff1 + "\n" + kOff2 + "\n", "", 0},
    {"frame past the end keeps the lines before it",
     {"-a", "0", "-b", "3", "-s", "o.yuv", "-r", "z%d", "-f", "2x2:gray", "-o", "out.txt"},
     {{"o.yuv", GraySequence({0, 1, 2})}, {"z0", Flat(4, 0)}, {"z1", Flat(4, 0)}, {"z2", Flat(4, 0)}, {"z3", Flat(4, 0)}},
     kSame + "\n" + kOff1 + "\n" + kOff2 + "\n", "Error: Can't find frame 3 in file o.yuv\n", 255,
     kSame + "\n" + kOff1 + "\n" + kOff2 + "\n"},
    // A length that is no whole number of frames means -f is wrong: refused
    // before any value line, on either side.
    {"a partial last frame refuses the file", {"-a", "0", "-b", "0", "-s", "o.yuv", "-r", "o.yuv", "-f", "2x2:gray"},
     {{"o.yuv", GraySequence({0}) + Flat(3, 1)}}, "",
     "Error: File o.yuv holds 7 bytes, not a whole number of frames of 4 bytes (2x2:gray)\n", 255},
    {"a wrong -f refuses the file", {"-a", "0", "-b", "0", "-s", "z.yuv", "-r", "o.yuv", "-f", "3x1:gray"},
     {{"z.yuv", Flat(6, 0)}, {"o.yuv", Flat(8, 0)}}, "",
     "Error: File o.yuv holds 8 bytes, not a whole number of frames of 3 bytes (3x1:gray)\n", 255},
    {"YUV4MPEG2 frame files that change their format", {"-a", "0", "-b", "2", "-s", "o%d.y4m", "-r", "o%d.y4m"},
     {{"o0.y4m", Y4m("YUV4MPEG2 W4 H4 C420jpeg", {Frame420(5, 5, 5)})},
      {"o1.y4m", Y4m("YUV4MPEG2 W4 H4 C420jpeg", {Frame420(5, 6, 5)})},
      {"o2.y4m", Y4m("YUV4MPEG2 W4 H4 Cmono", {Flat(16, 5)})}},
     "98.130804 98.130804 98.130804 98.130804\n98.130804 98.130804 98.130804 98.130804\n",
     "Error: File o2.y4m holds frames of 4x4:gray, but the frames before it are 4x4:yuv420p\n", 255},
    {"a negative number from the list", {"-a", "0", "-b", "1", "-s", "o.yuv", "-r", "z.yuv", "-f", "2x2:gray", "-l", "list"},
     {{"o.yuv", GraySequence({0, 1, 2})}, {"z.yuv", GraySequence({0, 0})}, {"list", "1\n-1\n"}},
     kOff1 + "\n", "Error: Can't find frame -1 in file o.yuv\n", 255},
    {"a frame file of the wrong length", {"-a", "0", "-b", "1", "-s", "o%d", "-r", "r%d", "-f", "4x4"},
     {{"o0", Frame420(1, 2, 3)}, {"r0", Frame420(1, 2, 3)}, {"o1", Frame420(1, 2, 3)}, {"r1", Frame420(1, 2, 3) + "x"}},
     kSame + " " + kSame + " " + kSame + " " + kSame + "\n",
     "Error: File r1 holds 25 bytes, not one frame of 24 bytes (4x4:yuv420p)\n", 255},
    {"missing sequence file", {"-a", "0", "-b", "0", "-s", "o.yuv", "-r", "z.yuv", "-f", "2x2:gray"}, {}, "",
     "Error: Can't find file o.yuv\n", 255},
    {"an empty YUV4MPEG2 file", {"-a", "0", "-b", "0", "-s", "o.y4m", "-r", "z.y4m"},
     {{"o.y4m", ""}, {"z.y4m", Y4m(kGrayHeader, {Flat(4, 0)})}}, "", "Error: File o.y4m is empty\n", 255},
    {"an empty YUV4MPEG2 frame file", {"-a", "0", "-b", "0", "-s", "o%d.y4m", "-r", "z.y4m"},
     {{"o0.y4m", ""}, {"z.y4m", Y4m(kGrayHeader, {Flat(4, 0)})}}, "", "Error: File o0.y4m is empty\n", 255},
    // A name's control characters are escaped, so that the error stays one
    // line, except in the tool's original messages, which print it as it is.
    {"a newline in a name an original message prints as it is",
     {"-a", "0", "-b", "0", "-s", "o\nx%d", "-r", "r%d"}, {}, "", "Error: Can't find file o\nx0\n", 255},
    {"a newline, a tab and an escape in another message",
     {"-a", "0", "-b", "0", "-s", "o\n\t\x1b.y4m", "-r", "z.y4m"},
     {{"o\n\t\x1b.y4m", ""}, {"z.y4m", Y4m(kGrayHeader, {Flat(4, 0)})}}, "",
     "Error: File o\\n\\t\\x1b.y4m is empty\n", 255},
    // Samples above the depth's peak are no samples of that depth (8-bit data
    // read as 10-bit, say): refused at their frame, naming the side.
    {"a 10-bit sample above 1023 in a reconstruction",
     {"-a", "0", "-b", "2", "-s", "o.yuv", "-r", "r.yuv", "-f", "2x2:gray10le", "-o", "out.txt"},
     {{"o.yuv", Flat16(12, 5)}, {"r.yuv", Flat16(4, 5) + Flat16(3, 5) + Flat16(1, 1024) + Flat16(4, 5)}},
     "110.197513\n", "Error: Sample above 1023 in frame 1 of file r.yuv\n", 255, "110.197513\n"},
    {"a 12-bit sample above 4095 in an original frame file, where both sides have one",
     {"-a", "3", "-b", "3", "-d", "3", "-s", "o%d", "-r", "r%d", "-f", "2x2:yuv444p12le"},
     {{"o3", Flat16(1, 0) + Flat16(1, 4096) + Flat16(10, 0)}, {"r3", Flat16(1, 0xffff) + Flat16(11, 0)}}, "",
     "Error: Sample above 4095 in frame 3 of file o3\n", 255},
    {"the original named where its sample lies a block after the reconstruction's",
     {"-a", "0", "-b", "0", "-s", "o.yuv", "-r", "r.yuv", "-f", "512x512:gray10le"},
     {{"o.yuv", Flat16(512 * 512 - 1, 0) + Flat16(1, 1024)}, {"r.yuv", Flat16(1, 1024) + Flat16(512 * 512 - 1, 0)}},
     "", "Error: Sample above 1023 in frame 0 of file o.yuv\n", 255},
    {"the same under SSIM, whose reads go by bands",
     {"-a", "0", "-b", "0", "-s", "o.yuv", "-r", "r.yuv", "-f", "512x512:gray10le", "-m", "ssim"},
     {{"o.yuv", Flat16(512 * 512 - 1, 0) + Flat16(1, 1024)}, {"r.yuv", Flat16(1, 1024) + Flat16(512 * 512 - 1, 0)}},
     "", "Error: Sample above 1023 in frame 0 of file o.yuv\n", 255},
    {"SSIM's run checks the samples too",
     {"-a", "0", "-b", "0", "-s", "o.yuv", "-r", "r.yuv", "-f", "8x8:gray10le", "-m", "ssim"},
     {{"o.yuv", Flat16(64, 1)}, {"r.yuv", Flat16(63, 1) + Flat16(1, 0x8000)}}, "",
     "Error: Sample above 1023 in frame 0 of file r.yuv\n", 255},
    {"10-bit samples at 1023 are whole", {"-a", "0", "-b", "0", "-s", "o.yuv", "-r", "r.yuv", "-f", "2x2:gray10le"},
     {{"o.yuv", Flat16(4, 1023)}, {"r.yuv", Flat16(4, 1023)}}, "110.197513\n", "", 0},

    // YUV4MPEG2.
    {"y4m sequences, plain FRAME lines", {"-a", "0", "-b", "2", "-s", "o.y4m", "-r", "z.y4m"},
     {{"o.y4m", Y4m(kGrayHeader, {Flat(4, 0), Flat(4, 1), Flat(4, 2)})},
      {"z.y4m", Y4m(kGrayHeader, {Flat(4, 0), Flat(4, 0), Flat(4, 0)})}},
     kSame + "\n" + kOff1 + "\n" + kOff2 + "\n", "", 0},
    {"y4m with FRAME parameters, against raw with -f",
     {"-a", "0", "-b", "2", "-s", "o.y4m", "-r", "z.yuv", "-f", "2x2:gray"},
     {{"o.y4m", Y4m(kGrayHeader, {Flat(4, 0), Flat(4, 1), Flat(4, 2)}, "FRAME Ip XKEY=1")},
      {"z.yuv", GraySequence({0, 0, 0})}},
     kSame + "\n" + kOff1 + "\n" + kOff2 + "\n", "", 0},
    {"y4m where only later FRAME lines have parameters, read out of order",
     {"-a", "0", "-b", "3", "-s", "o.y4m", "-r", "z.yuv", "-f", "2x2:gray", "-l", "list"},
     {{"o.y4m", kGrayHeader + "\nFRAME\n" + Flat(4, 0) + "FRAME Ib\n" + Flat(4, 1) + "FRAME\n" + Flat(4, 2)},
      {"z.yuv", GraySequence({0, 0, 0, 0})}, {"list", "2\n0\n1\n2\n"}},
     kOff2 + "\n" + kSame + "\n" + kOff1 + "\n" + kOff2 + "\n", "", 0},
    {"y4m frame files", {"-a", "0", "-b", "1", "-s", "o%d.y4m", "-r", "z.yuv", "-f", "4x4"},
     {{"o0.y4m", Y4m("YUV4MPEG2 W4 H4 C420jpeg", {Frame420(5, 5, 5)})},
      {"o1.y4m", Y4m("YUV4MPEG2 W4 H4", {Frame420(5, 6, 5)}, "FRAME Ip")},
      {"z.yuv", Repeat(Frame420(5, 5, 5), 2)}},
     kSame + " " + kSame + " " + kSame + " " + kSame + "\n" + kSame + " " + kOff1 + " " + kSame + " 55.912316\n", "", 0},
    {"10-bit y4m", {"-a", "0", "-b", "0", "-s", "o.y4m", "-r", "r.y4m"},
     {{"o.y4m", Y4m("YUV4MPEG2 W2 H2 C444p10", {Flat16(12, 1023)})},
      {"r.y4m", Y4m("YUV4MPEG2 W2 H2 C444p10 XYSCSS=444P10", {Flat16(12, 0)})}},
     "0.000000 0.000000 0.000000 0.000000\n", "", 0},
    {"a y4m frame file with two frames", {"-a", "0", "-b", "0", "-s", "o%d.y4m", "-r", "o%d.y4m"},
     {{"o0.y4m", Y4m(kGrayHeader, {Flat(4, 0), Flat(4, 0)})}}, "",
     "Error: File o0.y4m holds 56 bytes, not one frame of 46 bytes (2x2:gray)\n", 255},
    {"y4m frame past the end", {"-a", "0", "-b", "1", "-s", "o.y4m", "-r", "o.y4m"},
     {{"o.y4m", Y4m(kGrayHeader, {Flat(4, 0)})}}, kSame + "\n", "Error: Can't find frame 1 in file o.y4m\n", 255},
    {"y4m frame cut short", {"-a", "0", "-b", "1", "-s", "o.y4m", "-r", "o.y4m"},
     {{"o.y4m", Y4m(kGrayHeader, {Flat(4, 0), Flat(3, 0)})}}, kSame + "\n",
     "Error: Frame 1 of file o.y4m is cut short\n", 255},
    {"y4m cut inside a FRAME marker", {"-a", "0", "-b", "1", "-s", "o.y4m", "-r", "o.y4m"},
     {{"o.y4m", Y4m(kGrayHeader, {Flat(4, 0)}) + "FRA"}}, kSame + "\n", "Error: Frame 1 of file o.y4m is cut short\n", 255},
    {"y4m cut inside FRAME parameters", {"-a", "0", "-b", "1", "-s", "o.y4m", "-r", "o.y4m"},
     {{"o.y4m", Y4m(kGrayHeader, {Flat(4, 0)}) + "FRAME Ib"}}, kSame + "\n",
     "Error: Frame 1 of file o.y4m is cut short\n", 255},
    // A first FRAME line whose parameters end in "FRAME" just where a plain
    // file's next line would be: frames after it are found by their lines,
    // not by arithmetic, even when the run starts past them.
    {"y4m whose first FRAME line mimics plain frames, from frame 2",
     {"-a", "2", "-b", "3", "-d", "0", "-s", "o.y4m", "-r", "z.yuv", "-f", "2x2:gray"},
     {{"o.y4m", kGrayHeader + "\nFRAME " + std::string(4, 'x') + "FRAME\n" + Flat(4, 0) + "FRAME\n" + Flat(4, 1) +
                    "FRAME\n" + Flat(4, 2) + "FRAME\n" + Flat(4, 3)},
      {"z.yuv", GraySequence({0, 0})}},
     kOff2 + "\n38.588379\n", "", 0},
    {"y4m whose first FRAME line mimics plain frames has no frame 4",
     {"-a", "4", "-b", "4", "-d", "0", "-s", "o.y4m", "-r", "z.yuv", "-f", "2x2:gray"},
     {{"o.y4m", kGrayHeader + "\nFRAME " + std::string(4, 'x') + "FRAME\n" + Flat(4, 0) + "FRAME\n" + Flat(4, 1) +
                    "FRAME\n" + Flat(4, 2) + "FRAME\n" + Flat(4, 3)},
      {"z.yuv", GraySequence({0})}},
     "", "Error: Can't find frame 4 in file o.y4m\n", 255},
    // A header whose frame size is too small still gives whole frames at its
    // stride; what follows the last frame read shows it.
    {"y4m header that claims half the frame", {"-a", "0", "-b", "0", "-s", "o.y4m", "-r", "z.yuv", "-f", "2x1:gray"},
     {{"o.y4m", "YUV4MPEG2 W2 H1 Cmono\n" + std::string("FRAME\n") + Flat(4, 0)}, {"z.yuv", Flat(2, 0)}}, "",
     "Error: No FRAME marker after frame 0 in file o.y4m\n", 255},
    {"y4m frames followed by the next marker or the end are whole",
     {"-a", "0", "-b", "1", "-s", "o.y4m", "-r", "o.y4m", "-l", "list"},
     {{"o.y4m", Y4m(kGrayHeader, {Flat(4, 0), Flat(4, 1), Flat(4, 2)}, "FRAME Ib")}, {"list", "1\n2\n"}},
     kOff1 + "\n" + kOff1 + "\n", "", 0},
    {"y4m FRAME marker missing", {"-a", "0", "-b", "1", "-s", "o.y4m", "-r", "o.y4m"},
     {{"o.y4m", kGrayHeader + "\nFRAME\n" + Flat(4, 0) + "FRAMX\n" + Flat(4, 0)}}, kSame + "\n",
     "Error: No FRAME marker for frame 1 in file o.y4m\n", 255},
    {"y4m header without a width", {"-a", "0", "-b", "0", "-s", "o.y4m", "-r", "o.y4m"},
     {{"o.y4m", Y4m("YUV4MPEG2 H2 Cmono", {Flat(4, 0)})}}, "",
     "Error: Can't read the YUV4MPEG2 header of file o.y4m: no width (W)\n", 255},
    {"y4m header with a layout not listed", {"-a", "0", "-b", "0", "-s", "o.y4m", "-r", "o.y4m"},
     {{"o.y4m", Y4m("YUV4MPEG2 W2 H2 C411", {Flat(4, 0)})}}, "",
     "Error: Can't read the YUV4MPEG2 header of file o.y4m: unsupported colour space \"C411\"\n", 255},
    {"raw bytes named .y4m", {"-a", "0", "-b", "0", "-s", "o.y4m", "-r", "o.y4m"}, {{"o.y4m", Flat(100, 0)}}, "",
     "Error: Can't read the YUV4MPEG2 header of file o.y4m: the header line does not end\n", 255},
    {"y4m header that never ends", {"-a", "0", "-b", "0", "-s", "o.y4m", "-r", "o.y4m"},
     {{"o.y4m", "YUV4MPEG2 W2 H2 X" + std::string(70000, 'x') + "\nFRAME\n" + Flat(4, 0)}}, "",
     "Error: Can't read the YUV4MPEG2 header of file o.y4m: the header line does not end\n", 255},
    {"y4m sequences of different formats", {"-a", "0", "-b", "0", "-s", "o.y4m", "-r", "r.y4m"},
     {{"o.y4m", Y4m(kGrayHeader, {Flat(4, 0)})}, {"r.y4m", Y4m("YUV4MPEG2 W2 H2 C444", {Flat(12, 0)})}}, "",
     "Error: Files o.y4m and r.y4m have different frame formats (2x2:gray and 2x2:yuv444p)\n", 255},
    {"y4m header against -f", {"-a", "0", "-b", "0", "-s", "o.y4m", "-r", "z.yuv", "-f", "2x2:gray10le"},
     {{"o.y4m", Y4m(kGrayHeader, {Flat(4, 0)})}, {"z.yuv", Flat16(4, 0)}}, "",
     "Error: File o.y4m holds frames of 2x2:gray, but -f gives 2x2:gray10le\n", 255},
    {"y4m against raw frames without -f, before any file is created",
     {"-a", "0", "-b", "0", "-s", "o.y4m", "-r", "r%d.yuv", "-o", "out.txt"},
     {{"o.y4m", Y4m(kGrayHeader, {Flat(4, 0)})}, {"r0.yuv", Flat(4, 0)}}, "",
     "Error: No frame format for r%d.yuv: give -f WIDTHxHEIGHT[:PIXFMT], as the other side is YUV4MPEG2\n", 255},

    // Refused formats, before any file is opened or created.
    {"size of 0", {"-a", "0", "-b", "0", "-s", "o", "-r", "r", "-o", "out.txt", "-f", "0x144"}, {}, "",
     "Error: Unsupported frame format 0x144: the size must be WIDTHxHEIGHT, two whole numbers above 0\n", 255},
    {"negative size", {"-a", "0", "-b", "0", "-s", "o", "-r", "r", "-o", "out.txt", "-f", "176x-144"}, {}, "",
     "Error: Unsupported frame format 176x-144: the size must be WIDTHxHEIGHT, two whole numbers above 0\n", 255},
    {"empty format", {"-a", "0", "-b", "0", "-s", "o", "-r", "r", "-o", "out.txt", "-f", ""}, {}, "",
     "Error: Unsupported frame format : the size must be WIDTHxHEIGHT, two whole numbers above 0\n", 255},
    {"overflowing size", {"-a", "0", "-b", "0", "-s", "o", "-r", "r", "-o", "out.txt", "-f", "18446744073709551617x1"},
     {}, "", "Error: Unsupported frame format 18446744073709551617x1: one frame would be longer than 2^62 bytes\n", 255},
    {"frame past 2^62 bytes", {"-a", "0", "-b", "0", "-s", "o", "-r", "r", "-o", "out.txt", "-f", "2147483648x2147483648"},
     {}, "", "Error: Unsupported frame format 2147483648x2147483648: one frame would be longer than 2^62 bytes\n", 255},
    {"misspelt pixel format", {"-a", "0", "-b", "0", "-s", "o", "-r", "r", "-o", "out.txt", "-f", "176x144:yuv42p"}, {},
     "", "Error: Unsupported frame format 176x144:yuv42p: unknown pixel format \"yuv42p\"" + kFormatHint + "\n", 255},
    {"text after the name", {"-a", "0", "-b", "0", "-s", "o", "-r", "r", "-o", "out.txt", "-f", "176x144:gray,"}, {}, "",
     "Error: Unsupported frame format 176x144:gray,: unknown pixel format \"gray,\"" + kFormatHint + "\n", 255},
};

// An error ends the run with status 255 but keeps the lines of the frames before it, so some rows
// expect both texts. With -l the list picks the original's frames while the reconstruction counts
// on from 0: the list 2, 0, 1, 2 needs reconstruction frames 0 to 3, hence four frames in z.yuv.
// Two refused sizes sit at limits of arithmetic: 18446744073709551617 is 2^64 + 1, which would
// wrap to 1 in 64 bits, and 2147483648 squared is 2^62 bytes of Y before chroma adds half as much
// again.
TEST(Formats, CasesPrintExactlyTheirBytes)
{
    for (const RunCase& c : kFormatCases)
        ExpectRunAtEveryThreadCount(c);
}

// Reduces each line to the text after its last space, so "1 2 3 4" becomes "4". This makes the
// output of a run with -f comparable with that of a run that prints one value per frame.
std::string LastColumns(const std::string& lines)
{
    std::string last;
    size_t start = 0;
    // The text must be empty or end in a newline, because the scan goes on one past each newline
    // it finds.
    while (start < lines.size()) {
        const size_t end = lines.find('\n', start);
        const std::string line = lines.substr(start, end - start);
        // A line without a space is kept whole: rfind then returns npos, and npos + 1 is 0.
        last += line.substr(line.rfind(' ') + 1) + "\n";
        start = end + 1;
    }
    return last;
}

// Runs the same frame files twice. Without -f a file is measured as one block of bytes and gives
// one value per frame; with -f the run prints Y, U, V and all samples together. That last column
// pools the squared errors of the same 36 bytes, so both runs must print the same digits.
TEST(Formats, EightBitAllColumnIsTheWholeFileValue)
{
    // 6x4 4:2:0 frames of 36 bytes, random and then lightly changed, so that
    // every plane has its own error.
    std::mt19937 random(9);
    Files files;
    for (int i = 0; i < 5; ++i) {
        // 36 bytes are 24 of Y and two chroma planes of 3x2. The length has to agree with the
        // 6x4:yuv420p given below.
        std::string org(36, '\0');
        std::string rec(36, '\0');
        // Each sample takes two draws, first the original and then its change, from a generator
        // with a fixed seed. std::mt19937 yields the same sequence on every platform, so a failure
        // can be repeated; adding or swapping a draw changes all the data after it.
        for (size_t k = 0; k < org.size(); ++k) {
            org[k] = static_cast<char>(random());
            // random() % 9 gives 0 to 8, so the change runs from -4 to 4. The sum is cut back to
            // one byte and wraps at the ends of the range: an original of 2 with a draw of 0
            // becomes 254, a difference of 252. The test can bear this, as both runs read the same
            // files and no fixed value is expected.
            rec[k] = static_cast<char>(org[k] + static_cast<char>(random() % 9) - 4);
        }
        const std::string number = std::to_string(i);
        files[std::string("o").append(number)] = org;
        files[std::string("r").append(number)] = rec;
    }
    TempDir dir;
    WriteFiles(dir.path, files);
    // Frames 0 to 4 are the five pairs written by the loop above; changing one count means
    // changing the other.
    const std::vector<std::string> words = {"-a", "0", "-b", "4", "-s", "o%d", "-r", "r%d"};
    // Copied from the first list so that -f is the one difference between the two runs.
    std::vector<std::string> withFormat = words;
    withFormat.insert(withFormat.end(), {"-f", "6x4:yuv420p"});
    const RunOutput whole = RunSeqmeter(dir.path, words);
    const RunOutput planes = RunSeqmeter(dir.path, withFormat);
    ASSERT_EQ(whole.status, 0);
    ASSERT_EQ(planes.status, 0);
    // Five lines of four columns hold 5 * 3 = 15 spaces. Without this check a run that ignored -f
    // and printed one value per line would pass the next comparison, since LastColumns keeps such
    // lines whole.
    EXPECT_EQ(std::count(planes.out.begin(), planes.out.end(), ' '), 15);
    EXPECT_EQ(LastColumns(planes.out), whole.out);
}

// Checks that each error is counted in its own plane wherever the reading cuts the frame. The
// frame has 524288 samples of Y and 131072 each of U and V, which at two bytes a sample makes
// 1572864 bytes. The original is 100 throughout, so the three changed samples are the only source
// of error.
TEST(Formats, PlanesSplitAcrossReadBlocks)
{
    // A 1024x512 4:2:0 10-bit frame is 1.5 MiB, so blocks end inside planes and
    // planes end inside blocks. One sample off by 1 in each plane:
    // MSE 1/samples, PSNR 10 log10(1023^2 * samples).
    const size_t ySamples = 1024 * 512;
    const size_t chromaSamples = ySamples / 4;
    std::string rec = Flat16(ySamples + 2 * chromaSamples, 100);
    // The changed samples are the last of Y, the sixth of U and the first of V. Two of them touch
    // a plane boundary, so a boundary placed one sample off would move an error into the
    // neighbouring plane and change two columns. Samples are little-endian: byte 2 * sample is the
    // low one, and 100 becomes 101 while the high byte stays 0.
    for (const size_t sample : {ySamples - 1, ySamples + 5, ySamples + chromaSamples})
        rec[2 * sample] = 101;
    TempDir dir;
    WriteFiles(dir.path, {{"o", Flat16(ySamples + 2 * chromaSamples, 100)}, {"r", rec}});
    // Both names lack a conversion, so each is a sequence file, here with a single frame, and
    // frame 0 is all of it.
    const RunOutput output = RunSeqmeter(dir.path, {"-a", "0", "-b", "0", "-s", "o", "-r", "r", "-f", "1024x512:yuv420p10le"});
    char expected[128];
    // One squared error of 1 over the plane's samples gives about 117.39 for Y and 111.37 for U
    // and V. Both lie above the 110.197513 of identical 10-bit frames, so 1e-5 stands in for a
    // mean of exactly zero and is not a lower bound on small means.
    const auto psnr = [](double samples) { return 10.0 * std::log10(1023.0 * 1023.0 * samples); };
    // The fourth value divides the three errors by all 786432 samples, a mean of 1/262144 and
    // about 114.38. It is not the average of the three columns before it.
    std::snprintf(expected, sizeof expected, "%f %f %f %f\n", psnr(ySamples), psnr(chromaSamples), psnr(chromaSamples),
                  10.0 * std::log10(1023.0 * 1023.0 * static_cast<double>(ySamples + 2 * chromaSamples) / 3.0));
    EXPECT_EQ(output.out, expected);
    EXPECT_EQ(output.status, 0);
}

}  // namespace
