// End-to-end runs with a frame-number list (-l) and a result file (-o).
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "run_harness.h"

namespace {


// Original frames whose number shows in their content: frame n holds the value n.
Files Originals(std::initializer_list<int> numbers, const std::string& prefix = "o")
{
    Files files;
    // The value is the number's low byte, so a frame read under the wrong number shows up in the
    // PSNR.
    for (int n : numbers)
        files[prefix + std::to_string(n)] = Flat(8, static_cast<unsigned char>(n & 0xff));
    return files;
}

// Works on its own copy of the files. Where both sets have the same name, insert keeps the entry
// that is already there, so more can add files but not replace one.
Files With(Files files, const Files& more)
{
    files.insert(more.begin(), more.end());
    return files;
}

// Positions 0 to 3 with one file per frame on both sides; cases append their own options through
// Words.
const std::vector<std::string> kFourPositions = {"-a", "0", "-b", "3", "-s", "o%d", "-r", "r%d"};

std::vector<std::string> Words(std::vector<std::string> words, const std::vector<std::string>& more)
{
    words.insert(words.end(), more.begin(), more.end());
    return words;
}

// 300 characters before the line break: "1", 254 x, "2", 44 x.
std::string LongLine()
{
    // The second number sits at index 255, the 256th character. The case that uses this line
    // expects it to be taken in pieces of at most 255 characters: the first piece reads as 1, and
    // the remaining 45 start a new entry that reads as 2.
    std::string line(300, 'x');
    line[0] = '1';
    line[255] = '2';
    return line + '\n';
}
// Defined before the case table, which copies it while it is itself being constructed.
const std::string kLongLine = LongLine();

// The last field is the expected result file: an empty string means it was created but holds
// nothing, std::nullopt that there is none to compare. When a list runs out, its last number stays
// in use: 3 and 7 over four positions give originals 3, 7, 7, 7. A number too large for 32 bits
// wraps, so 4294967299, which is 2^32 + 3, names o3. The text with a NUL inside is given with its
// length, as it would otherwise end at that byte.
const RunCase kListCases[] = {
    {"result file holds the value lines", Words(kFourPositions, {"-o", "out.txt"}),
     With(Originals({0, 1, 2, 3}), {{"r0", Flat(8, 0)}, {"r1", Flat(8, 2)}, {"r2", Flat(8, 4)}, {"r3", Flat(8, 3)}}),
     kIdentical + kOffByOne + kOffByTwo + kIdentical, "", 0, kIdentical + kOffByOne + kOffByTwo + kIdentical},
    {"empty -o and -l values are not used", Words(kFourPositions, {"-o", "", "-l", ""}),
     With(Originals({0, 1, 2, 3}), Originals({0, 1, 2, 3}, "r")), kIdentical + kIdentical + kIdentical + kIdentical, "",
     0, std::nullopt},
    {"3 and 7 over four positions", Words(kFourPositions, {"-l", "list", "-d", "3"}),
     With(Originals({3, 7}), {{"list", "3\n7\n"}, {"r3", Flat(8, 3)}, {"r4", Flat(8, 7)}, {"r5", Flat(8, 8)},
                              {"r6", Flat(8, 5)}}),
     kIdentical + kIdentical + kOffByOne + kOffByTwo, "", 0, std::nullopt},
    {"spaces, a number and a word; then -4 into the pattern",
     {"-a", "0", "-b", "1", "-s", "o%d", "-r", "r%d", "-l", "list"},
     {{"list", "  12 frames\n-4\n"}, {"o12", Flat(8, 12)}, {"o-4", Flat(8, 4)}, {"r0", Flat(8, 12)}, {"r1", Flat(8, 5)}},
     kIdentical + kOffByOne, "", 0, std::nullopt},
    {"a blank line keeps the number before it", Words(kFourPositions, {"-l", "list"}),
     With(Originals({5, 6}), {{"list", "5\n\n6\n"}, {"r0", Flat(8, 5)}, {"r1", Flat(8, 6)}, {"r2", Flat(8, 6)},
                              {"r3", Flat(8, 8)}}),
     kIdentical + kOffByOne + kIdentical + kOffByTwo, "", 0, std::nullopt},
    {"a 300-character line stands for two positions", {"-a", "0", "-b", "2", "-s", "o%d", "-r", "r%d", "-l", "list"},
     With(Originals({1, 2, 3}), {{"list", kLongLine + "3\n"}, {"r0", Flat(8, 1)}, {"r1", Flat(8, 2)}, {"r2", Flat(8, 3)}}),
     kIdentical + kIdentical + kIdentical, "", 0, std::nullopt},
    {"NUL, carriage return, a wrapping number and no final line break",
     Words(kFourPositions, {"-l", "list"}),
     With(Originals({5, 6, 3, 4}), {{"list", std::string("5\0" "9\n6\r\n4294967299\n4", 20)}, {"r0", Flat(8, 5)},
                                    {"r1", Flat(8, 6)}, {"r2", Flat(8, 3)}, {"r3", Flat(8, 4)}}),
     kIdentical + kIdentical + kIdentical + kIdentical, "", 0, std::nullopt},
    {"list numbers need not lie within nStart..nEnd", {"-a", "100", "-b", "101", "-s", "o%d", "-r", "r%d", "-l", "list"},
     With(Originals({0}), {{"list", "0\n"}, {"r0", Flat(8, 0)}, {"r1", Flat(8, 255)}}),
     kIdentical + kFullSwing, "", 0, std::nullopt},

    {"result file cannot be created", Words(kFourPositions, {"-o", "missing/out.txt"}), {}, "",
     "Error: Can't open file missing/out.txt\n", 255, std::nullopt},
    {"list cannot be opened leaves an empty result file", Words(kFourPositions, {"-l", "nolist", "-o", "out.txt"}),
     {}, "", "Error: Can't open file nolist\n", 255, ""},
    {"a list that is a folder", Words(kFourPositions, {"-l", "listdir"}), With(Originals({0}), {{"listdir/inside", ""}}),
     "", "Error: Can't read file listdir\n", 255, std::nullopt},
    {"empty list", Words(kFourPositions, {"-l", "list"}), With(Originals({0}), {{"list", ""}}), "",
     "Error: No frame number for the first position in list file list\n", 255, std::nullopt},
    {"first line without a number", Words(kFourPositions, {"-l", "list", "-o", "out.txt"}),
     With(Originals({0}), {{"list", "\n7\n"}}), "",
     "Error: No frame number for the first position in list file list\n", 255, ""},
    {"lines written before an error stay in the result file", Words(kFourPositions, {"-o", "out.txt"}),
     With(Originals({0, 1}), Originals({0, 1}, "r")), kIdentical + kIdentical, "Error: Can't find file o2\n", 255,
     kIdentical + kIdentical},
    {"a list entry naming a missing frame", Words(kFourPositions, {"-o", "out.txt", "-l", "list"}),
     With(Originals({9}), {{"list", "9\n8\n"}, {"r0", Flat(8, 9)}}), kIdentical, "Error: Can't find file o8\n", 255,
     kIdentical},
};

TEST(ListAndResultFile, CasesPrintAndWriteExactlyTheirBytes)
{
    // The result file is compared as well as the output, so lines must reach both in position
    // order at each thread count.
    for (const RunCase& c : kListCases)
        ExpectRunAtEveryThreadCount(c);
}

TEST(ListAndResultFile, ExistingResultFileIsEmptiedFirst)
{
    TempDir dir;
    // The old contents are longer than the one value line this run writes. Were the file opened
    // without being emptied, their tail would remain after it.
    WriteFiles(dir.path, {{"out.txt", "old contents\nmore\nand more\n"}, {"o0", Flat(4, 1)}, {"r0", Flat(4, 1)}});
    const RunOutput output = RunSeqmeter(dir.path, {"-a", "0", "-b", "0", "-s", "o%d", "-r", "r%d", "-o", "out.txt"});
    EXPECT_EQ(output.status, 0);
    // Comparing the whole file also rules out that the new line was appended to the old ones.
    EXPECT_EQ(ReadFile(dir.path + "/out.txt"), kIdentical);
}

}  // namespace
