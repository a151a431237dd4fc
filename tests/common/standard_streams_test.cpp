// Runs started with a standard stream closed, and frames whose length is not
// true: the result file holds exactly the value lines, and no value is
// measured from a file that says less than it holds.
#include <gtest/gtest.h>

#include <string>

#include "run_harness.h"

namespace {

TEST(StandardStreams, ClosedStandardOutput)
{
    // A thousand positions: enough for the two streams' buffers to part ways
    // if both wrote into the result file.
    TempDir dir;
    WriteFiles(dir.path, {{"o", Flat(8, 0)}, {"r", Flat(8, 1)}});
    RunLimits limits;
    limits.closeStdout = true;
    limits.stdoutPath = "/dev/null";
    const RunOutput output =
        RunSeqmeter(dir.path, {"-a", "0", "-b", "999", "-s", "o", "-r", "r", "-o", "out.txt"}, limits);
    EXPECT_EQ(output.err, "Error: Can't write standard output\n");
    EXPECT_EQ(output.status, 255);
    std::string lines;
    for (int i = 0; i < 1000; ++i)
        lines += kOffByOne;
    EXPECT_EQ(ReadFile(dir.path + "/out.txt"), lines);
}

TEST(StandardStreams, ClosedStandardError)
{
    // The error message of the missing third frame goes nowhere, not into
    // the result file.
    TempDir dir;
    WriteFiles(dir.path, {{"o0", Flat(8, 0)}, {"r0", Flat(8, 0)}, {"o1", Flat(8, 0)}, {"r1", Flat(8, 1)}});
    RunLimits limits;
    limits.closeStderr = true;
    const RunOutput output =
        RunSeqmeter(dir.path, {"-a", "0", "-b", "2", "-s", "o%d", "-r", "r%d", "-o", "out.txt"}, limits);
    EXPECT_EQ(output.out, kIdentical + kOffByOne);
    EXPECT_EQ(output.status, 255);
    EXPECT_EQ(ReadFile(dir.path + "/out.txt"), kIdentical + kOffByOne);
}

const RunCase kUntrueLengthCases[] = {
    {"/proc files hold bytes beyond their size of 0", {"-a", "0", "-b", "0", "-s", "/proc/cpuinfo", "-r", "/proc/self/maps"},
     {}, "", "Error: Can't read file /proc/cpuinfo\n", 255},
    {"character devices have no length", {"-a", "0", "-b", "0", "-s", "/dev/zero", "-r", "/dev/urandom"}, {}, "",
     "Error: Can't read file /dev/zero\n", 255},
    {"a frame file with a format", {"-a", "0", "-b", "0", "-s", "/proc/cpuinfo%.0d", "-r", "r%d", "-f", "2x2:gray"},
     {{"r0", Flat(4, 0)}}, "", "Error: File /proc/cpuinfo holds 0 bytes, not one frame of 4 bytes (2x2:gray)\n", 255},
    {"a sequence file with a format", {"-a", "0", "-b", "0", "-s", "/proc/cpuinfo", "-r", "r%d", "-f", "2x2:gray"},
     {{"r0", Flat(4, 0)}}, "", "Error: Can't find frame 0 in file /proc/cpuinfo\n", 255},
};

TEST(StandardStreams, FramesWhoseLengthIsNotTrue)
{
    for (const RunCase& c : kUntrueLengthCases)
        ExpectRunAtEveryThreadCount(c);
}

}  // namespace
