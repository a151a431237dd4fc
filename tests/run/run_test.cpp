// End-to-end runs of the built executable: every byte it prints and its exit
// status, on small frame files made in a temporary folder.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include "measure/pair_sse.h"
#include "run_harness.h"

namespace {

// Expected whole on standard output, with nothing on standard error, for a command line of no
// words and for one of seven. The comparison is byte for byte, so a change to the program's
// wording, spacing or last newline has to be repeated here.
const std::string kUsage =
    "Usage:\n"
    "seqmeter -a nStart -b nEnd -s orgcfile -r recfile [-d nStartRec] [-o psnrfile] [-l listfile]\n"
    "   nStart:       start org frame number\n"
    "   nEnd:         end org frame number\n"
    "   orgfile:      org file name format, eg, test%02d.y\n"
    "   recfile:      recon file name format, eg, testdst%02d.y\n"
    "   [nStartRec]:  start recon frame number, same as nStart if not specified\n"
    "   [psnrfile]:   optional, output PSNR file name\n"
    "   [listfile]:   optional, source file number list\n";


// The command line itself: run as it is, with no words added.
const RunCase kCommandLineCases[] = {
    {"no words", {}, {}, kUsage, "", 255},
    {"seven words", {"-a", "0", "-b", "0", "-s", "o", "-r"}, {}, kUsage, "", 255},
    {"unknown letter", {"-a", "0", "-b", "0", "-x", "o", "-r", "r"}, {}, "", "Illegal option: x\n", 255},
    {"upper case", {"-A", "0", "-b", "0", "-s", "o", "-r", "r"}, {}, "", "Illegal option: A\n", 255},
    {"double dash", {"--", "0", "-b", "0", "-s", "o", "-r", "r"}, {}, "", "Illegal option: -\n", 255},
    {"lone dash prints the zero character", {"-a", "0", "-", "0", "-s", "o", "-r", "r"}, {}, "",
     std::string("Illegal option: \0\n", 18), 255},
    {"illegal option stops the scan", {"-q", "0", "-a", "-3", "-s", "o", "-r", "r"}, {}, "", "Illegal option: q\n", 255},
    {"negative nStart", {"-a", "-3", "-b", "0", "-s", "o", "-r", "r"}, {}, "",
     "Error: nStart must be non-negative!\n\n", 255},
    {"nEnd below nStart", {"-a", "5", "-b", "3", "-s", "o", "-r", "r"}, {}, "",
     "Error: nEnd must not be less than nStart!\n\n", 255},
    {"negative nStartRec", {"-a", "0", "-b", "0", "-s", "o", "-r", "r", "-d", "-1"}, {}, "",
     "Error: nStartRec must be non-negative!\n\n", 255},
    {"option as last word", {"-a", "0", "-b", "0", "-s", "o", "-r", "r", "-d"}, {}, "",
     "Error: Option -d needs a value\n", 255},
    {"no patterns at all", {"-a", "0", "-b", "0", "-a", "0", "-b", "0"}, {}, "", "Error: Can't find file \n", 255},

};

// Each case lists its words, the files made for it, then the expected standard output, standard
// error and exit status. A value line is 10 log10(65025 / MSE) for 8-bit samples. One sample of
// four off by 255 gives MSE 65025 / 4 and so about 6.02, every sample off by 1 gives 48.130804,
// and every sample off by 255 gives 0. These cases name no result text, so the run must also leave
// no out.txt behind. The words must not hold -t, because the runner appends its own.
const RunCase kRunCases[] = {
    // Numbering of the two sequences.
    {"nStart equal to nEnd", {"-a", "3", "-b", "3", "-s", "o%d", "-r", "r%d"},
     {{"o3", Flat(16, 9)}, {"r0", Flat(16, 9)}}, kIdentical, "", 0},
    {"reconstructed numbers start at 0", {"-a", "5", "-b", "6", "-s", "o%d", "-r", "r%d"},
     {{"o5", Flat(16, 1)}, {"r0", Flat(16, 1)}, {"o6", Flat(16, 1)}, {"r1", Flat(16, 2)}}, kIdentical + kOffByOne, "", 0},
    {"-d sets the first reconstructed number", {"-a", "5", "-b", "6", "-s", "o%d", "-r", "r%d", "-d", "5"},
     {{"o5", Flat(16, 1)}, {"r5", Flat(16, 2)}, {"o6", Flat(16, 0)}, {"r6", Flat(16, 255)}}, kOffByOne + kFullSwing, "", 0},
    {"-abc is -a and words without a dash are passed over",
     {"-abc", "1", "foo", "-b", "2", "-s", "t%02d.y", "-r", "d%02d.y"},
     {{"t01.y", Flat(4, 0)}, {"d00.y", std::string("\0\0\0\xff", 4)}, {"t02.y", Flat(4, 7)}, {"d01.y", Flat(4, 7)}},
     kOneOfFour + kIdentical, "", 0},
    {"pattern without conversion names one file", {"-a", "0", "-b", "2", "-s", "same", "-r", "same"},
     {{"same", Flat(10, 3)}}, kIdentical + kIdentical + kIdentical, "", 0},
    {"two empty files", {"-a", "0", "-b", "0", "-s", "o", "-r", "r"}, {{"o", ""}, {"r", ""}}, kIdentical, "", 0},
    {"percent signs and a wide conversion", {"-a", "9", "-b", "9", "-s", "100%%-%+05d", "-r", "r%#x", "-d", "255"},
     {{"100%-+0009", Flat(8, 1)}, {"r0xff", Flat(8, 1)}}, kIdentical, "", 0},
    {"2^31 - 2 to 2^31 - 1 is two positions", {"-a", "2147483646", "-b", "2147483647", "-s", "o", "-r", "r"},
     {{"o", Flat(4, 0)}, {"r", Flat(4, 0)}}, kIdentical + kIdentical, "", 0},
    {"reconstructed numbers past 2^31 - 1", {"-a", "0", "-b", "1", "-s", "o", "-r", "r%d", "-d", "2147483647"},
     {{"o", Flat(4, 0)}, {"r2147483647", Flat(4, 0)}, {"r2147483648", Flat(4, 1)}},
     kIdentical + "48.130804\n", "", 0},

    // Frame lengths.
    {"later frame shorter", {"-a", "0", "-b", "1", "-s", "o%d", "-r", "r%d"},
     {{"o0", Flat(100, 5)}, {"r0", Flat(100, 5)}, {"o1", Flat(4, 0)}, {"r1", std::string("\0\0\0\xff", 4)}},
     kIdentical + kOneOfFour, "", 0},
    {"later frame longer", {"-a", "0", "-b", "1", "-s", "o%d", "-r", "r%d"},
     {{"o0", Flat(4, 5)}, {"r0", Flat(4, 5)}, {"o1", Flat(1000, 0) + Flat(3000, 10)}, {"r1", Flat(4000, 10)}},
     kIdentical + "34.151404\n", "", 0},  // MSE 1000 * 100 / 4000 = 25
    {"different lengths", {"-a", "0", "-b", "1", "-s", "o%d", "-r", "r%d"},
     {{"o0", Flat(4, 5)}, {"r0", Flat(4, 5)}, {"o1", Flat(100, 0)}, {"r1", Flat(101, 0)}},
     kIdentical, "Error: Two files o1 and r1 have different length!\n", 255},

    // Missing and unreadable frames.
    {"both missing names the original", {"-a", "0", "-b", "0", "-s", "o%d", "-r", "r%d"}, {}, "",
     "Error: Can't find file o0\n", 255},
    {"reconstructed missing", {"-a", "0", "-b", "0", "-s", "o%d", "-r", "r%d"}, {{"o0", ""}}, "",
     "Error: Can't find file r0\n", 255},
    {"missing frame after two measured", {"-a", "0", "-b", "2147483647", "-s", "o%d", "-r", "r%d"},
     {{"o0", Flat(4, 1)}, {"r0", Flat(4, 1)}, {"o1", Flat(4, 1)}, {"r1", Flat(4, 2)}},
     kIdentical + kOffByOne, "Error: Can't find file o2\n", 255},
    {"directory as a frame", {"-a", "0", "-b", "1", "-s", "o%d", "-r", "r%d"},
     {{"o0", Flat(4, 1)}, {"r0", Flat(4, 1)}, {"o1/inside", ""}, {"r1/inside", ""}},
     kIdentical, "Error: Can't read file o1\n", 255},

    // Name patterns that could do more than name a file are refused.
    {"%s pattern", {"-a", "0", "-b", "0", "-s", "o%s", "-r", "r%d"}, {}, "",
     "Error: Unsupported name pattern o%s (literal text and at most one integer conversion such as %02d)\n", 255},
    {"%n pattern", {"-a", "0", "-b", "0", "-s", "o%d", "-r", "r%n"}, {{"o0", ""}}, "",
     "Error: Unsupported name pattern r%n (literal text and at most one integer conversion such as %02d)\n", 255},
    {"two conversions", {"-a", "0", "-b", "0", "-s", "o%d_%d", "-r", "r"}, {}, "",
     "Error: Unsupported name pattern o%d_%d (literal text and at most one integer conversion such as %02d)\n", 255},
    {"lone percent at the end", {"-a", "0", "-b", "0", "-s", "o", "-r", "r%"}, {}, "",
     "Error: Unsupported name pattern r% (literal text and at most one integer conversion such as %02d)\n", 255},
    {"star width", {"-a", "0", "-b", "0", "-s", "%*d", "-r", "r"}, {}, "",
     "Error: Unsupported name pattern %*d (literal text and at most one integer conversion such as %02d)\n", 255},
};

// Calls ExpectRun directly and not the helper that tries several thread counts, because that one
// appends -t and a number. Two more words would turn the seven-word case into nine, and a -d in
// last place would no longer be last.
TEST(Run, CommandLinesPrintExactlyTheirBytes)
{
    for (const RunCase& c : kCommandLineCases) {
        // A folder for each case, so that a file left by one case can't change what the next one
        // finds.
        TempDir dir;
        ExpectRun(dir.path, c);
    }
}

// The expected bytes are the same at each thread count tried, so a case here also shows that value
// lines keep the order of their positions and that a failure doesn't overtake the lines before it.
TEST(Run, CasesPrintExactlyTheirBytes)
{
    for (const RunCase& c : kRunCases)
        ExpectRunAtEveryThreadCount(c);
}

// Checks the order between the two streams, which separate capture files can't show. Value lines
// still held in a buffer when the error is written would land after it here.
TEST(Run, ErrorLineFollowsValueLinesInOneFile)
{
    TempDir dir;
    WriteFiles(dir.path, {{"o0", Flat(8, 0)}, {"r0", Flat(8, 0)}, {"o1", Flat(8, 0)}, {"r1", Flat(8, 1)}});
    RunLimits limits;
    // Standard output and standard error become one descriptor with one file offset, so the bytes
    // lie in the file in the order they were written. The captured err stays empty in this mode,
    // and the error line is looked for at the end of out.
    limits.mergeOutputs = true;
    // The range asks for positions 0 to 5 but frames exist only for 0 and 1, so the run fails at
    // position 2 after two value lines.
    const RunOutput output = RunSeqmeter(dir.path, {"-a", "0", "-b", "5", "-s", "o%d", "-r", "r%d"}, limits);
    EXPECT_EQ(output.out, kIdentical + kOffByOne + "Error: Can't find file o2\n");
    EXPECT_EQ(output.status, 255);
}

// The pattern must be checked before the result file is opened. Opening first would leave an empty
// out.txt for a run that never measured anything.
TEST(Run, RefusedPatternCreatesNoResultFile)
{
    TempDir dir;
    // %f is a well-formed printf conversion but not an integer one. No frame exists either, and a
    // missing frame also ends with 255, so the status alone wouldn't show when the refusal came;
    // the absent result file does.
    const RunOutput output = RunSeqmeter(dir.path, {"-a", "0", "-b", "0", "-s", "o%f", "-r", "r", "-o", "out.txt"});
    EXPECT_EQ(output.status, 255);
    EXPECT_FALSE(FileExists(dir.path + "/out.txt"));
}

TEST(Run, NamesLongerThan255Characters)
{
    // Each folder name stays within the file system's own limit of 255 bytes.
    const std::string folder(200, 'f');
    // Two folders of 200 characters, the slash between them and the 10 characters of "/org%03d.y"
    // make a pattern of 411, and the name made from it has 410. A fixed buffer of 256 bytes for
    // either would cut it short.
    const std::string org = folder + "/" + folder + "/org%03d.y";
    const std::string rec = folder + "/" + folder + "/rec%03d.y";
    TempDir dir;
    // Without -d the reconstructed numbers start at 0 although -a is 7, so org007.y is paired with
    // rec000.y.
    WriteFiles(dir.path, {{folder + "/" + folder + "/org007.y", Flat(64, 3)},
                          {folder + "/" + folder + "/rec000.y", Flat(64, 4)}});
    const RunOutput output = RunSeqmeter(dir.path, {"-a", "7", "-b", "7", "-s", org, "-r", rec});
    EXPECT_EQ(output.out, kOffByOne);
    EXPECT_EQ(output.err, "");
    EXPECT_EQ(output.status, 0);
}

TEST(Run, FramesAroundTheReadBlockSize)
{
    // One sample off by 1 among n: MSE 1/n, so PSNR is 10 log10(65025 n);
    // the changed sample sits first, last, and on each side of a block edge.
    const int64_t block = kBlockBytes;
    // The changed value is an index from 0 and must stay below the length, since it is used to
    // index the reconstructed bytes.
    struct Shape {
        int64_t length;
        int64_t changed;
    };
    // With block + 1 samples and the change at index block, the second read holds a single byte
    // and that byte is the difference; a dropped short read would report identical frames. The two
    // shapes of 2 * block put the change on the last byte of the first block and on the first byte
    // of the second. The last shape ends in a partial block of 17 bytes.
    const Shape shapes[] = {
        {block - 1, block - 2}, {block, block - 1}, {block + 1, block}, {block + 1, 0},
        {2 * block, block - 1}, {2 * block, block}, {3 * block + 17, 3 * block + 16},
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(testing::Message() << "length " << shape.length << " changed " << shape.changed);
        std::string rec = Flat(static_cast<size_t>(shape.length), 40);
        rec[static_cast<size_t>(shape.changed)] = 41;
        TempDir dir;
        WriteFiles(dir.path, {{"o", Flat(static_cast<size_t>(shape.length), 40)}, {"r", rec}});
        char expected[64];
        // For one million samples this would be 48.130804 + 60 = 108.130804. The length enters the
        // result directly, so a wrong sample count shows as surely as a missed difference.
        std::snprintf(expected, sizeof expected, "%f\n", 10.0 * std::log10(65025.0 * static_cast<double>(shape.length)));
        // The patterns have no conversion, so positions 0 and 1 both read the same two files and
        // the same line is expected twice. A sum carried over from the first position would change
        // the second line.
        const RunOutput output = RunSeqmeter(dir.path, {"-a", "0", "-b", "1", "-s", "o", "-r", "r"});
        EXPECT_EQ(output.out, std::string(expected) + expected);
        EXPECT_EQ(output.status, 0);
    }
}

// Positions 0 to 2147483647 are 2^31 of them. Even one byte for each, reserved at the start, would
// take 2 GiB and break the 1 GiB limit set below, so storage has to follow the positions actually
// reached.
TEST(Run, HugeEndNeedsNoMemoryUpFront)
{
    if (UnderSanitizer())
        GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
    TempDir dir;
    WriteFiles(dir.path, {{"o0", Flat(4, 1)}, {"r0", Flat(4, 1)}, {"o1", Flat(4, 1)}, {"r1", Flat(4, 2)}});
    RunLimits limits;
    limits.addressSpaceBytes = uint64_t{1} << 30;
    const RunOutput output = RunSeqmeter(dir.path, {"-a", "0", "-b", "2147483647", "-s", "o%d", "-r", "r%d"}, limits);
    // Both existing pairs are measured and the run then stops at the missing o2. An allocation
    // failure would show here as missing lines or a different message.
    EXPECT_EQ(output.out, kIdentical + kOffByOne);
    EXPECT_EQ(output.err, "Error: Can't find file o2\n");
    EXPECT_EQ(output.status, 255);
}

}  // namespace
