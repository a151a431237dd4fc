// Runs to the last frame (-b -1): where each kind of side ends, which ends
// are errors, and what the report says of the run.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "run_harness.h"

namespace {

// Raw 2x2 gray frames back to back, one for each value, with all four samples set to it.
// Frames({0, 1, 2}) is 12 bytes, and an end of file is a matter of length alone.
std::string Frames(std::initializer_list<unsigned char> values)
{
    std::string frames;
    for (const unsigned char value : values)
        frames += Flat(4, value);
    return frames;
}

// The same frames as Frames gives, but behind a YUV4MPEG2 header and with a marker before each, so
// the size comes from the file and the cases need no -f.
std::string Y4mGray(std::initializer_list<unsigned char> values)
{
    std::string file = "YUV4MPEG2 W2 H2 Cmono\n";
    for (const unsigned char value : values)
        file += "FRAME\n" + Flat(4, value);
    return file;
}

// Two frames without any difference: the MSE is floored at 1e-5, which gives a finite value. These
// strings stand before the case table because its initializers copy them, and objects in one file
// are constructed in the order of their definitions.
const std::string kSame = "98.130804\n";
// Every sample off by 1 is an MSE of 1, so 10 log10(65025).
const std::string kOff1 = "48.130804\n";
// Every sample off by 2 is an MSE of 4, so 10 log10(65025 / 4).
const std::string kOff2 = "42.110204\n";

// Each entry gives a name, the arguments, the files to create, then the expected output, error
// text and exit status, and last the result file's contents where the case checks them. The frame
// values show which frames were paired: with -d 2, originals 0 and 1 meet reconstructions 2 and 3,
// so both lines are identical frames. With the one-line list, original 1 is measured against all
// four reconstructions, which gives four lines off by 1.
const RunCase kAllFramesCases[] = {
    // Sequence files end by their length; the shorter side ends the run.
    {"sequence files of three frames", {"-a", "0", "-b", "-1", "-s", "o.yuv", "-r", "z.yuv", "-f", "2x2:gray"},
     {{"o.yuv", Frames({0, 1, 2})}, {"z.yuv", Frames({0, 0, 0})}}, kSame + kOff1 + kOff2, "", 0},
    {"the reconstruction is shorter", {"-a", "0", "-b", "-1", "-s", "o.yuv", "-r", "z.yuv", "-f", "2x2:gray"},
     {{"o.yuv", Frames({0, 1, 2})}, {"z.yuv", Frames({0, 0})}}, kSame + kOff1, "", 0},
    {"the original ends first, counted from nStart",
     {"-a", "1", "-b", "-1", "-d", "0", "-s", "o.yuv", "-r", "z.yuv", "-f", "2x2:gray", "-o", "out.txt"},
     {{"o.yuv", Frames({0, 1, 2})}, {"z.yuv", Frames({0, 0, 0})}}, kOff1 + kOff2, "", 0, kOff1 + kOff2},
    {"the reconstruction counted from nStartRec",
     {"-a", "0", "-b", "-1", "-d", "2", "-s", "o.yuv", "-r", "z.yuv", "-f", "2x2:gray"},
     {{"o.yuv", Frames({0, 1, 2})}, {"z.yuv", Frames({9, 9, 0, 1})}}, kSame + kSame, "", 0},
    {"YUV4MPEG2 files end by their frames", {"-a", "0", "-b", "-1", "-s", "o.y4m", "-r", "z.y4m"},
     {{"o.y4m", Y4mGray({0, 1, 2})}, {"z.y4m", Y4mGray({0, 0, 0, 0})}}, kSame + kOff1 + kOff2, "", 0},
    {"frame files end at the first one missing on either side", {"-a", "0", "-b", "-1", "-s", "o%d", "-r", "r%d"},
     {{"o0", Flat(4, 0)}, {"o1", Flat(4, 1)}, {"o2", Flat(4, 2)}, {"r0", Flat(4, 0)}, {"r1", Flat(4, 0)}},
     kSame + kOff1, "", 0},
    {"frame files against a whole file end with the frame files", {"-a", "0", "-b", "-1", "-s", "o%d", "-r", "r"},
     {{"o0", Flat(4, 0)}, {"o1", Flat(4, 1)}, {"r", Flat(4, 0)}}, kSame + kOff1, "", 0},
    {"a frame file under a name that is no folder is not there",
     {"-a", "0", "-b", "-1", "-s", "o%d", "-r", "d%d/r"},
     {{"o0", Flat(4, 0)}, {"o1", Flat(4, 1)}, {"o2", Flat(4, 1)}, {"d0/r", Flat(4, 0)}, {"d1", Flat(4, 0)}}, kSame,
     "", 0},
    {"frame files against a sequence file", {"-a", "0", "-b", "-1", "-s", "o%d", "-r", "z.yuv", "-f", "2x2:gray"},
     {{"o0", Flat(4, 0)}, {"o1", Flat(4, 2)}, {"z.yuv", Frames({0, 0, 0})}}, kSame + kOff2, "", 0},

    // A list names the original's frames: the reconstruction alone ends the run.
    {"a one-line list measures every reconstruction against one original",
     {"-a", "0", "-b", "-1", "-s", "o.yuv", "-r", "z.yuv", "-f", "2x2:gray", "-l", "list"},
     {{"o.yuv", Frames({0, 1})}, {"z.yuv", Frames({0, 0, 0, 0})}, {"list", "1\n"}}, kOff1 + kOff1 + kOff1 + kOff1,
     "", 0},
    {"a listed original past the end is an error",
     {"-a", "0", "-b", "-1", "-s", "o.yuv", "-r", "z.yuv", "-f", "2x2:gray", "-l", "list"},
     {{"o.yuv", Frames({0, 1})}, {"z.yuv", Frames({0, 0, 0})}, {"list", "1\n2\n"}}, kOff1,
     "Error: Can't find frame 2 in file o.yuv\n", 255},
    {"a list ends where the reconstruction's frame files do",
     {"-a", "0", "-b", "-1", "-s", "o%03d", "-r", "r%03d", "-l", "one.txt"},
     {{"o000", Flat(4, 0)}, {"r000", Flat(4, 0)}, {"r001", Flat(4, 1)}, {"one.txt", "0\n"}}, kSame + kOff1, "", 0},
    {"a list with a whole file for the reconstruction would never end",
     {"-a", "0", "-b", "-1", "-s", "o%03d", "-r", "r000", "-l", "one.txt", "-o", "out.txt"},
     {{"o000", Flat(4, 0)}, {"r000", Flat(4, 0)}, {"one.txt", "0\n"}}, "",
     "Error: nEnd -1 runs to the last frame, but list file one.txt names the originals and r000 has no frame "
     "numbers (%d) or frame format (-f or .y4m)\n",
     255},
    {"a listed original frame file that is missing is an error",
     {"-a", "0", "-b", "-1", "-s", "o%d", "-r", "r%d", "-l", "list"},
     {{"o0", Flat(4, 0)}, {"r0", Flat(4, 0)}, {"r1", Flat(4, 0)}, {"list", "0\n5\n"}}, kSame,
     "Error: Can't find file o5\n", 255},

    // Failures other than an end stay errors.
    {"a frame file of the wrong length", {"-a", "0", "-b", "-1", "-s", "o%d", "-r", "r%d", "-f", "2x2:gray"},
     {{"o0", Flat(4, 0)}, {"o1", Flat(5, 0)}, {"r0", Flat(4, 0)}, {"r1", Flat(4, 0)}}, kSame,
     "Error: File o1 holds 5 bytes, not one frame of 4 bytes (2x2:gray)\n", 255},
    {"a YUV4MPEG2 file whose frames are larger than its header says",
     {"-a", "0", "-b", "-1", "-s", "o.y4m", "-r", "o.y4m"},
     {{"o.y4m", "YUV4MPEG2 W2 H1 Cmono\nFRAME\n" + Flat(4, 0) + "FRAME\n" + Flat(4, 0)}}, kSame,
     "Error: No FRAME marker for frame 1 in file o.y4m\n", 255},
    {"not even the first position's frames: as -b nStart",
     {"-a", "0", "-b", "-1", "-s", "o.yuv", "-r", "z.yuv", "-f", "2x2:gray"}, {{"o.yuv", ""}, {"z.yuv", Frames({0})}},
     "", "Error: Can't find frame 0 in file o.yuv\n", 255},
    {"not even the first frame file", {"-a", "3", "-b", "-1", "-s", "o%d", "-r", "r%d"}, {{"r0", Flat(4, 0)}}, "",
     "Error: Can't find file o3\n", 255},

    // Refused.
    {"whole files named without a frame number would never end",
     {"-a", "0", "-b", "-1", "-s", "o", "-r", "r", "-o", "out.txt"}, {{"o", Flat(4, 0)}, {"r", Flat(4, 0)}}, "",
     "Error: nEnd -1 runs to the last frame, but neither o nor r has frame numbers (%d) or a frame format (-f or "
     ".y4m)\n",
     255},
    {"other negative ends stay an error", {"-a", "0", "-b", "-2", "-s", "o%d", "-r", "r%d"}, {}, "",
     "Error: nEnd must not be less than nStart!\n\n", 255},
};

TEST(AllFrames, CasesPrintExactlyTheirBytes)
{
    // The output has to be the same bytes at each thread count, so the order of the lines and the
    // point where a run stops may not depend on which thread finishes first.
    for (const RunCase& c : kAllFramesCases)
        ExpectRunAtEveryThreadCount(c);
}

// A frame file that is there but cannot be opened is the run's error, at
// every thread count, never the end of a complete run.
TEST(AllFrames, OnlyAFileThatIsNotThereEndsTheRun)
{
    // Both cases put something under the name r2 that cannot be opened for reading, one through
    // its links and one through its mode.
    struct Case {
        const char* name;
        // Called after the other files are written, with the directory of the current run. The
        // loop is a link that points to itself.
        std::function<void(const std::string& dir)> spoil;  // makes r2 unopenable
        // File modes do not hold back a superuser, who could read the file and would make the case
        // measure frame 2 instead of failing on it.
        bool asNobody;  // run as a user the file's mode keeps out
    } const cases[] = {
        {"a loop of links", [](const std::string& dir) { std::filesystem::create_symlink("r2", dir + "/r2"); }, false},
        {"a file no one may read",
         [](const std::string& dir) {
             WriteFile(dir + "/r2", Flat(4, 0));
             // The mode is taken away after the write, since the file could not be filled once no
             // one may open it.
             std::filesystem::permissions(dir + "/r2", std::filesystem::perms::none);
         },
         true},
    };
    for (const Case& c : cases) {
        // With several threads, positions after the failing one can already be in work when it
        // fails, which one thread alone would not show.
        for (const char* threads : {"1", "3", "8"}) {
            SCOPED_TRACE(testing::Message() << c.name << ", -t " << threads);
            TempDir dir;
            // The run may belong to another user, who must still be able to enter this directory
            // and reach the files in it.
            std::filesystem::permissions(dir.path, std::filesystem::perms::all);
            // r2 is left out for spoil to make. Position 3 is complete on both sides, so a run
            // that skipped the failure would print one line too many.
            WriteFiles(dir.path, {{"o0", Flat(4, 0)}, {"o1", Flat(4, 1)}, {"o2", Flat(4, 0)}, {"o3", Flat(4, 0)},
                                  {"r0", Flat(4, 0)}, {"r1", Flat(4, 0)}, {"r3", Flat(4, 0)}});
            c.spoil(dir.path);
            RunLimits limits;
            limits.runAsNobody = c.asNobody;
            const RunOutput output =
                RunSeqmeter(dir.path, {"-a", "0", "-b", "-1", "-s", "o%d", "-r", "r%d", "-t", threads}, limits);
            // Only positions 0 and 1 come before the failure, and their lines stay.
            EXPECT_EQ(output.out, kSame + kOff1);
            EXPECT_EQ(output.err, "Error: Can't find file r2\n");
            // The status separates this from a run that simply ended at a missing r2, which prints
            // the same two lines but returns 0 and no error.
            EXPECT_EQ(output.status, 255);
        }
    }
}

// Many threads with few descriptors hold fewer positions in flight, so that
// they measure what one thread measures.
TEST(AllFrames, FewDescriptorsDoNotEndTheRunEarly)
{
    TempDir dir;
    Files files;
    std::string expected;
    // Even positions are identical and odd ones off by 1, so a line that is lost, repeated or out
    // of order changes the output.
    for (int k = 0; k < 100; ++k) {
        const std::string number = std::to_string(k);
        files[std::string("o").append(number)] = Flat(4, 0);
        files[std::string("r").append(number)] = Flat(4, k % 2 == 0 ? 0 : 1);
        expected += k % 2 == 0 ? kSame : kOff1;
    }
    WriteFiles(dir.path, files);
    for (const char* threads : {"1", "64"}) {
        // 64 threads with one pair of files open apiece would want 128 descriptors, well above
        // either limit, and standard input, output and error count towards it too.
        for (const uint64_t descriptors : {uint64_t{8}, uint64_t{24}}) {
            SCOPED_TRACE(testing::Message() << "-t " << threads << ", " << descriptors << " descriptors");
            RunLimits limits;
            // The sanitizers' check of an object's vptr probes its memory
            // through a pipe of two descriptors; where it cannot make one it
            // reports an invalid vptr.
            limits.openFiles = descriptors + (UnderSanitizer() ? 4 : 0);
            const RunOutput output =
                RunSeqmeter(dir.path, {"-a", "0", "-b", "-1", "-s", "o%d", "-r", "r%d", "-t", threads}, limits);
            // All 100 lines must be there. If a failure to open for want of descriptors were taken
            // for a missing file, the run would end early and still look complete.
            EXPECT_EQ(output.out, expected);
            EXPECT_EQ(output.err, "");
            EXPECT_EQ(output.status, 0);
        }
    }
}

TEST(AllFrames, ReportGivesTheLastPositionMeasured)
{
    TempDir dir;
    // The original has four frames and the reconstruction five, so the original ends the run at
    // position 3.
    WriteFiles(dir.path, {{"o.yuv", Frames({0, 1, 2, 3})}, {"z.yuv", Frames({0, 0, 0, 0, 0})}});
    // Starting at 2 pairs originals 2 and 3 with reconstructions 0 and 1. The last position stays
    // 3 while the number of frames falls to two.
    for (const char* start : {"0", "2"}) {
        SCOPED_TRACE(start);
        const RunOutput output = RunSeqmeter(
            dir.path, {"-a", start, "-b", "-1", "-s", "o.yuv", "-r", "z.yuv", "-f", "2x2:gray", "-j", "r.json"});
        ASSERT_EQ(output.status, 0) << output.err;
        const nlohmann::json report = nlohmann::json::parse(ReadFile(dir.path + "/r.json"));
        // The report gives the position the run reached, not the -1 from the command line.
        EXPECT_EQ(report["settings"]["nEnd"], 3);
        EXPECT_EQ(report["settings"]["nStart"], std::stoi(start));
        // Positions start to 3 are measured: four frames from 0, two from 2.
        EXPECT_EQ(report["summary"]["frames"], 4 - std::stoi(start));
        EXPECT_EQ(report["frames"].back()["position"], 3);
    }
}

}  // namespace
