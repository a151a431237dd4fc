// Outputs never replace or empty an input, nor one another, in any program
// of the family: each refused run must leave every file as it was and add
// none, and the runs that are allowed must write where they always have.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

#include "run_harness.h"

namespace {

namespace fs = std::filesystem;

// Decides two things in the test loop: Bd and Align set limits.executable while Seqmeter leaves it
// at its default, and Seqmeter and Align are given -t while Bd is not.
enum class Program { Seqmeter, Bd, Align };

// One row of kCases. Rows are filled by position, so a new field belongs at the end with a
// default; a row that needs only stdinFile still has to write {} for links.
struct GuardCase {
    const char* name;
    Program program;
    std::vector<std::string> words;
    // Names are relative to the temporary folder and may hold a subfolder, as in sub/b.txt. The
    // bytes are also what each file must still hold after the run.
    Files files;
    std::string err;  // empty: the run completes
    std::vector<std::pair<std::string, std::string>> links = {};  // link -> target, made before the run
    std::string stdinFile = "";                                   // standard input read from this file
};

// Sixteen bytes make one 4x4 gray frame. The two fills differ by 2 in each byte, so an original
// and a reconstruction can't be mistaken for one another.
const std::string kFrame = Flat(16, 7);
const std::string kOther = Flat(16, 9);
// W4 H4 Cmono means 4 * 4 = 16 bytes after the FRAME line, which is just what kFrame holds.
const std::string kY4m = "YUV4MPEG2 W4 H4 Cmono\nFRAME\n" + kFrame;
const std::string kPoints = "100 30\n1000 40\n10000 50\n";
// Reached through a points line that has r.json where the other lines have a number.
const std::string kReport = "{\"summary\":{\"psnr\":{\"mean\":{\"y\":45}}}}";

// Two frames of 16 bytes a side, enough for positions 0 and 1 of SequenceRun.
const Files kSequences = {{"org.yuv", kFrame + kFrame}, {"rec.yuv", kOther + kOther}};
// Numbers 000 to 002 match positions 0 to 2 of FrameFileRun, so 003 is the first name past the
// run.
const Files kFrameFiles = {{"of000.yuv", kFrame}, {"of001.yuv", kFrame}, {"of002.yuv", kFrame},
                           {"rf000.yuv", kOther}, {"rf001.yuv", kOther}, {"rf002.yuv", kOther}};

// Takes files by value, so adding to them leaves shared constants such as kSequences as they were.
Files With(Files files, const Files& more)
{
    files.insert(more.begin(), more.end());
    return files;
}

std::vector<std::string> SequenceRun(std::vector<std::string> outputs)
{
    std::vector<std::string> words = {"-a", "0", "-b", "1", "-s", "org.yuv", "-r", "rec.yuv", "-f", "4x4:gray"};
    words.insert(words.end(), outputs.begin(), outputs.end());
    return words;
}

// The patterns give of000.yuv to of002.yuv and rf000.yuv to rf002.yuv for positions 0 to 2; there
// is no -f, unlike in SequenceRun.
std::vector<std::string> FrameFileRun(std::vector<std::string> more)
{
    std::vector<std::string> words = {"-a", "0", "-b", "2", "-s", "of%03d.yuv", "-r", "rf%03d.yuv"};
    words.insert(words.end(), more.begin(), more.end());
    return words;
}

// Errors are compared whole, with the name as the option spells it: -o x.txt with -j ./x.txt is
// reported as x.txt. A list holding 2 makes of002.yuv the first original. With -b -1 the run has
// no fixed last position, so of007.yuv counts as an input although only 000 to 002 exist; with -b
// 2, rf003.yuv is free to be written.
const GuardCase kCases[] = {
    // seqmeter: its sequence files, list and frame files.
    {"the report over the reconstruction", Program::Seqmeter, SequenceRun({"-j", "rec.yuv"}), kSequences,
     "Error: File rec.yuv is an input of this run\n"},
    {"the result file over the original", Program::Seqmeter, SequenceRun({"-o", "org.yuv"}), kSequences,
     "Error: File org.yuv is an input of this run\n"},
    {"the result file and the report, one new file", Program::Seqmeter, SequenceRun({"-o", "x.txt", "-j", "x.txt"}),
     kSequences, "Error: Options -o and -j name one file x.txt\n"},
    {"the result file and the report, one old file", Program::Seqmeter,
     SequenceRun({"-o", "x.txt", "-j", "./x.txt"}), With(kSequences, {{"x.txt", "keep\n"}}),
     "Error: Options -o and -j name one file x.txt\n"},
    {"the report through a link to the original", Program::Seqmeter, SequenceRun({"-j", "link"}), kSequences,
     "Error: File link is an input of this run\n", {{"link", "org.yuv"}}},
    {"the report over a YUV4MPEG2 file read as a stream", Program::Seqmeter,
     {"-a", "0", "-b", "0", "-s", "s.y4m", "-r", "-", "-j", "s.y4m"}, {{"s.y4m", kY4m}},
     "Error: File s.y4m is an input of this run\n", {}, "s.y4m"},
    {"the result file over the list", Program::Seqmeter, FrameFileRun({"-l", "list", "-o", "list"}),
     With(kFrameFiles, {{"list", "2\n"}}), "Error: File list is an input of this run\n"},
    {"the report over the listed first original", Program::Seqmeter, FrameFileRun({"-l", "list", "-j", "of002.yuv"}),
     With(kFrameFiles, {{"list", "2\n"}}), "Error: File of002.yuv is an input of this run\n"},
    {"the result file over the first reconstruction", Program::Seqmeter, FrameFileRun({"-o", "rf000.yuv"}),
     kFrameFiles, "Error: File rf000.yuv is an input of this run\n"},
    {"the result file over a later frame file", Program::Seqmeter, FrameFileRun({"-o", "rf002.yuv"}), kFrameFiles,
     "Error: File rf002.yuv is an input of this run\n"},
    {"a frame file not yet written, of a later position", Program::Seqmeter,
     {"-a", "0", "-b", "-1", "-s", "of%03d.yuv", "-r", "rf%03d.yuv", "-j", "of007.yuv"}, kFrameFiles,
     "Error: File of007.yuv is an input of this run\n"},
    {"a frame file past the run's positions is no input", Program::Seqmeter, FrameFileRun({"-o", "rf003.yuv"}),
     kFrameFiles, ""},

    // seqmeter-bd: its points files and the reports they name.
    {"the JSON over a points file", Program::Bd, {"-j", "a.txt", "a.txt", "b.txt"},
     {{"a.txt", kPoints}, {"b.txt", kPoints}}, "Error: File a.txt is an input of this run\n"},
    {"the chart over a points file that looks like one", Program::Bd, {"-p", "a.svg", "a.svg", "b.txt"},
     {{"a.svg", kPoints}, {"b.txt", kPoints}}, "Error: File a.svg is an input of this run\n"},
    {"the chart over a points file of its usual name", Program::Bd, {"-p", "a.txt", "a.txt", "b.txt"},
     {{"a.txt", kPoints}, {"b.txt", kPoints}}, "Error: Unsupported chart name a.txt (a name ending in .png, .svg or .pdf)\n"},
    {"the JSON over a report a points file names", Program::Bd, {"-j", "sub/r.json", "a.txt", "sub/b.txt"},
     {{"a.txt", kPoints}, {"sub/b.txt", "100 30\n1000 r.json\n"}, {"sub/r.json", kReport}},
     "Error: File sub/r.json is an input of this run\n"},
    {"the JSON and the chart, one file", Program::Bd, {"-j", "x.png", "-p", "x.png", "a.txt", "b.txt"},
     {{"a.txt", kPoints}, {"b.txt", kPoints}}, "Error: Options -j and -p name one file x.png\n"},
    {"the JSON and the chart, both on standard output", Program::Bd, {"-j", "-", "-p", "-", "a.txt", "b.txt"},
     {{"a.txt", kPoints}, {"b.txt", kPoints}}, "Error: Options -j and -p name one file -\n"},

    // seqmeter-align: its two files.
    {"the map over the reconstruction", Program::Align, {"-f", "4x4:gray", "-j", "rec.yuv", "org.yuv", "rec.yuv"},
     kSequences, "Error: File rec.yuv is an input of this run\n"},
    {"the map through a link to the original", Program::Align, {"-f", "4x4:gray", "-j", "l", "org.yuv", "rec.yuv"},
     kSequences, "Error: File l is an input of this run\n", {{"l", "org.yuv"}}},
};

TEST(OutputGuard, OutputsNeverReplaceInputs)
{
    for (const GuardCase& c : kCases) {
        // The outcome must not depend on the thread count. Bd takes no -t here, so its two rounds
        // run the same words.
        for (const char* threads : {"1", "4"}) {
            SCOPED_TRACE(testing::Message() << c.name << ", -t " << threads);
            // A folder for each round, so that nothing written with one thread can show up in the
            // listing taken for four.
            TempDir dir;
            for (const auto& [name, bytes] : c.files) {
                // A name such as sub/b.txt needs its folder before the write; for a plain name the
                // parent is the temporary folder itself and the call changes nothing.
                fs::create_directories(fs::path(dir.path + "/" + name).parent_path());
                WriteFile(dir.path + "/" + name, bytes);
            }
            // The target is stored as given, so org.yuv is looked up beside the link.
            for (const auto& [link, target] : c.links)
                fs::create_symlink(target, dir.path + "/" + link);
            // Taken after the files and links are made, so a later difference can come only from
            // the run.
            const std::vector<std::string> before = Entries(dir.path);
            RunLimits limits;
            if (!c.stdinFile.empty())
                limits.stdinPath = dir.path + "/" + c.stdinFile;
            // A copy, because the row is const and the next round must start without the -t of
            // this one.
            std::vector<std::string> words = c.words;
            // Put in front, so that the options stay ahead of the two file names that end an Align
            // command.
            if (c.program != Program::Bd)
                words.insert(words.begin(), {"-t", threads});
            if (c.program == Program::Bd)
                limits.executable = SeqmeterBdPath();
            if (c.program == Program::Align)
                limits.executable = SeqmeterAlignPath();
            const RunOutput output = RunSeqmeter(dir.path, words, limits);
            if (!c.err.empty()) {
                EXPECT_EQ(output.out, "");
                EXPECT_EQ(output.err, c.err);
                EXPECT_EQ(output.status, 255);
                EXPECT_EQ(Entries(dir.path), before) << "a refused run creates nothing";
            } else {
                // Where the allowed output went is not checked here; the last test of this file
                // does that for rf003.yuv.
                EXPECT_EQ(output.status, 0) << output.err;
            }
            // Runs for refused and completed cases alike. Entries compares names only, so an input
            // that was emptied or overwritten in place would show up here alone.
            for (const auto& [name, bytes] : c.files)
                EXPECT_EQ(ReadFile(dir.path + "/" + name), bytes) << name;
        }
    }
}

// Two outputs into one device lose nothing: a node of the null device,
// made here, for both.
TEST(OutputGuard, OneDeviceForBothOutputsIsNoLoss)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root makes device nodes";
    TempDir dir;
    WriteFiles(dir.path, kSequences);
    // Major 1, minor 3 is the null device on Linux. A container may deny mknod even to root, which
    // skips the test instead of failing it.
    if (mknod((dir.path + "/null").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        GTEST_SKIP() << "no device nodes here";
    // The same pair of names is refused when it leads to a regular file, whether new or old; for a
    // device the run has to complete.
    const RunOutput output = RunSeqmeter(dir.path, SequenceRun({"-o", "null", "-j", "null"}));
    EXPECT_EQ(output.status, 0) << output.err;
    EXPECT_EQ(output.out, kOffByTwo + kOffByTwo);
}

TEST(OutputGuard, AllowedOutputBesideFrameFilesHoldsTheValueLines)
{
    TempDir dir;
    WriteFiles(dir.path, kFrameFiles);
    const RunOutput output = RunSeqmeter(dir.path, FrameFileRun({"-o", "rf003.yuv"}));
    // Stops here on failure, since rf003.yuv may then not exist to be read.
    ASSERT_EQ(output.status, 0) << output.err;
    // The result file must equal standard output, and the next line pins what both hold: one value
    // line for each of positions 0, 1 and 2.
    EXPECT_EQ(ReadFile(dir.path + "/rf003.yuv"), output.out);
    EXPECT_EQ(output.out, kOffByTwo + kOffByTwo + kOffByTwo);
}

}  // namespace
