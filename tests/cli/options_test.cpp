/*
 * Checks which settings ParseOptions takes from command lines it accepts, and what the programs
 * answer to help and version. The first tests call ParseOptions in process and compare the
 * settings field by field with a table of expected ones. The last test starts the executables
 * themselves and compares their whole output and exit status with the texts from the help header.
 */
#include "cli/options.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "cli/help.h"
#include "run_harness.h"

namespace {

struct AcceptedCase {
    std::vector<std::string> words;  // after the program name
    RunSettings expected;
};

// Builds an expected result. The file names default to empty, so a row spells out only the names
// its command line sets, up to the last one it needs.
RunSettings Settings(int32_t nStart, int32_t nEnd, int32_t nStartRec, std::string orgfile = "",
                     std::string recfile = "", std::string psnrfile = "", std::string listfile = "")
{
    RunSettings settings;
    settings.nStart = nStart;
    settings.nEnd = nEnd;
    settings.nStartRec = nStartRec;
    settings.orgfile = std::move(orgfile);
    settings.recfile = std::move(recfile);
    settings.psnrfile = std::move(psnrfile);
    settings.listfile = std::move(listfile);
    return settings;
}

// Long enough to show a name being cut at 255 characters, as the rows expect it back whole.
const std::string kLongName(300, 'n');

// Rejected command lines are covered end to end, where their exact output can be compared.
const AcceptedCase kAcceptedCases[] = {
    {{"-a", "0", "-b", "2", "-s", "test%02d.y", "-r", "testdst%02d.y"}, Settings(0, 2, 0, "test%02d.y", "testdst%02d.y")},
    {{"-a", "0", "-b", "0", "-a", "0", "-b", "0"}, Settings(0, 0, 0)},
    {{"-abc", "5", "-b", "9", "-s", "o", "-r", "r"}, Settings(5, 9, 0, "o", "r")},
    {{"-a", "1", "foo", "-b", "2", "-s", "o", "-r", "r"}, Settings(1, 2, 0, "o", "r")},
    {{"-a", "3", "-b", "3", "-s", "o", "-r", "r"}, Settings(3, 3, 0, "o", "r")},
    {{"-a", "4", "-b", "5", "-a", "5", "-s", "o", "-r", "r"}, Settings(5, 5, 0, "o", "r")},
    {{"-d", "7", "-o", "out.txt", "-l", "list.txt", "-b", "1"}, Settings(0, 1, 7, "", "", "out.txt", "list.txt")},
    {{"-b", "5x", "-a", "x", "-d", "+2", "-o", ""}, Settings(0, 5, 2)},
    {{"-b", " 12", "-s", "-r", "-r", "-s", "-l", ""}, Settings(0, 12, 0, "-r", "-s")},
    {{"-b", "4294967298", "-a", "1", "-s", "a", "-r", "b"}, Settings(1, 2, 0, "a", "b")},
    {{"-b", "2147483647", "-a", "2147483646", "-s", "a", "-r", "b"}, Settings(2147483646, 2147483647, 0, "a", "b")},
    {{"-s", kLongName, "-r", kLongName, "-o", kLongName, "-l", kLongName},
     Settings(0, 0, 0, kLongName, kLongName, kLongName, kLongName)},
};

// The rows fix the lenient rules: the last of repeated options wins, -abc counts as -a, a stray
// word is passed over, and an option's value may itself look like an option. Numbers stop at the
// first other character (5x is 5, x is 0) and wrap at 32 bits, so 4294967298 gives 2.
TEST(ParseOptions, AcceptedCommandLines)
{
    for (const AcceptedCase& c : kAcceptedCases) {
        std::vector<const char*> argv{"seqmeter"};
        for (const std::string& word : c.words)
            argv.push_back(word.c_str());
        // Fresh for each row, so an option that is not given must show its default and not the
        // last row's value.
        RunSettings settings;
        ParseOptions(static_cast<int>(argv.size()), argv.data(), settings);
        SCOPED_TRACE(testing::PrintToString(c.words));
        EXPECT_EQ(settings.nStart, c.expected.nStart);
        EXPECT_EQ(settings.nEnd, c.expected.nEnd);
        EXPECT_EQ(settings.nStartRec, c.expected.nStartRec);
        EXPECT_EQ(settings.orgfile, c.expected.orgfile);
        EXPECT_EQ(settings.recfile, c.expected.recfile);
        EXPECT_EQ(settings.psnrfile, c.expected.psnrfile);
        EXPECT_EQ(settings.listfile, c.expected.listfile);
    }
}

// Here argv[0] is itself the option -b, and its value 3 must reach nEnd. The x words bring the
// count to nine, that of the shortest command lines above.
TEST(ParseOptions, ProgramNameIsScannedToo)
{
    const char* argv[] = {"-b", "3", "x", "x", "x", "x", "x", "x", "x"};
    RunSettings settings;
    ParseOptions(9, argv, settings);
    EXPECT_EQ(settings.nEnd, 3);
}

}  // namespace

namespace {

// Help and version on standard output with status 0, for every program; any
// other short command line keeps its usage text.
TEST(Help, EveryProgramAnswersHelpAndVersion)
{
    const std::string version = kVersion;
    struct Case {
        const char* name;
        std::string executable;  // empty: seqmeter
        std::vector<std::string> words;
        std::string out;
        std::string err;
        int status;
    } const cases[] = {
        {"seqmeter --help", "", {"--help"}, kSeqmeterHelp, "", 0},
        {"seqmeter --version", "", {"--version"}, "seqmeter " + version + "\n", "", 0},
        {"seqmeter -h is the usage text", "", {"-h"}, kUsageText, "", 255},
        {"seqmeter --help among other words is the usage text", "", {"--help", "-a", "0"}, kUsageText, "", 255},
        {"seqmeter-bd --help", SeqmeterBdPath(), {"--help"}, kBdHelp, "", 0},
        {"seqmeter-bd -h after the files", SeqmeterBdPath(), {"a.txt", "b.txt", "-h"}, kBdHelp, "", 0},
        {"seqmeter-bd --version", SeqmeterBdPath(), {"--version"}, "seqmeter-bd " + version + "\n", "", 0},
        {"seqmeter-bd: -h as a value is a value", SeqmeterBdPath(), {"-x", "-h", "a.txt", "b.txt"}, "",
         "Error: Can't open file a.txt\n", 255},
        {"seqmeter-align -h", SeqmeterAlignPath(), {"-h"}, kAlignHelp, "", 0},
        {"seqmeter-align --version", SeqmeterAlignPath(), {"--version"}, "seqmeter-align " + version + "\n", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty folder for each case, so a.txt and b.txt do not exist. Help after the files
        // must therefore come before they are opened, while -h as the value of -x lets the run go
        // on to fail on a.txt.
        TempDir dir;
        RunLimits limits;
        limits.executable = c.executable;
        const RunOutput output = RunSeqmeter(dir.path, c.words, limits);
        EXPECT_EQ(output.out, c.out);
        EXPECT_EQ(output.err, c.err);
        EXPECT_EQ(output.status, c.status);
    }
}

}  // namespace
