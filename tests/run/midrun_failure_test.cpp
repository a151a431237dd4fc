// Failures in the middle of a run: one error line, exit status 255, and the
// value lines of the earlier positions intact on standard output and in the
// result file.
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "run_harness.h"

namespace {


const RunCase kMidRunCases[] = {
    {"a frame that is a directory", {"-a", "0", "-b", "3", "-s", "o%d", "-r", "r%d", "-o", "out.txt"},
     {{"o0", Flat(8, 1)}, {"r0", Flat(8, 1)}, {"o1", Flat(8, 1)}, {"r1", Flat(8, 2)}, {"o2", Flat(8, 1)},
      {"r2/inside", ""}},
     kIdentical + kOffByOne, "Error: Can't read file r2\n", 255, kIdentical + kOffByOne},
    {"a reconstruction shorter than its original at the third position",
     {"-a", "0", "-b", "3", "-s", "o%d", "-r", "r%d", "-o", "out.txt"},
     {{"o0", Flat(8, 1)}, {"r0", Flat(8, 1)}, {"o1", Flat(8, 1)}, {"r1", Flat(8, 2)}, {"o2", Flat(8, 1)},
      {"r2", Flat(7, 1)}},
     kIdentical + kOffByOne, "Error: Two files o2 and r2 have different length!\n", 255, kIdentical + kOffByOne},
    {"the result file's folder missing", {"-a", "0", "-b", "3", "-s", "o%d", "-r", "r%d", "-o", "gone/out.txt"},
     {{"o0", Flat(8, 1)}, {"r0", Flat(8, 1)}}, "", "Error: Can't open file gone/out.txt\n", 255, std::nullopt},
};

TEST(MidRunFailure, EarlierLinesSurviveOneErrorLine)
{
    for (const RunCase& c : kMidRunCases)
        ExpectRunAtEveryThreadCount(c);
}

TEST(MidRunFailure, PipeAsAFrameIsRefusedWithoutWaiting)
{
    // Nothing ever writes into the pipe: a run that waited for it would hang.
    TempDir dir;
    WriteFiles(dir.path, {{"o0", Flat(8, 1)}, {"r0", Flat(8, 1)}, {"o1", Flat(8, 1)}});
    ASSERT_EQ(mkfifo((dir.path + "/r1").c_str(), 0600), 0);
    ExpectRun(dir.path, {"pipe", {"-a", "0", "-b", "1", "-s", "o%d", "-r", "r%d"}, {}, kIdentical,
                         "Error: Can't read file r1\n", 255});
}

TEST(MidRunFailure, WriteErrorsAreNotASuccess)
{
    TempDir dir;
    WriteFiles(dir.path, {{"o0", Flat(8, 1)}, {"r0", Flat(8, 1)}});
    const std::vector<std::string> words = {"-a", "0", "-b", "0", "-s", "o%d", "-r", "r%d"};

    RunOutput output = RunSeqmeter(dir.path, words);
    EXPECT_EQ(output.status, 0);

    std::vector<std::string> toFullResultFile = words;
    toFullResultFile.insert(toFullResultFile.end(), {"-o", "/dev/full"});
    output = RunSeqmeter(dir.path, toFullResultFile);
    EXPECT_EQ(output.out, kIdentical);
    EXPECT_EQ(output.err, "Error: Can't write file /dev/full\n");
    EXPECT_EQ(output.status, 255);

    RunLimits fullOutput;
    fullOutput.stdoutPath = "/dev/full";
    output = RunSeqmeter(dir.path, words, fullOutput);
    EXPECT_EQ(output.err, "Error: Can't write standard output\n");
    EXPECT_EQ(output.status, 255);
}

// True once the process sleeps in read(2) on a descriptor whose path ends in
// suffix: it has finished everything before that read.
bool BlockedReading(int pid, const std::string& suffix)
{
    std::ifstream syscallFile("/proc/" + std::to_string(pid) + "/syscall");
    long number = -1;
    std::string fdText;
    if (!(syscallFile >> number >> fdText) || number != SYS_read)
        return false;
    const long fd = std::stol(fdText, nullptr, 16);
    char target[PATH_MAX] = {};
    const std::string link = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd);
    const ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
    return length > 0 && std::string(target, static_cast<size_t>(length)).ends_with(suffix);
}

TEST(MidRunFailure, FrameVanishesBetweenPositions)
{
    // The list is a pipe, so the run waits for each position's number: the
    // original frame is removed while the run waits for the second one.
    TempDir dir;
    WriteFiles(dir.path, {{"o5", Flat(8, 3)}, {"r0", Flat(8, 3)}, {"r1", Flat(8, 3)}});
    const std::string listPath = dir.path + "/list";
    ASSERT_EQ(mkfifo(listPath.c_str(), 0600), 0);
    TempDir outputs;
    const StartedRun run = StartSeqmeter(dir.path, outputs.path,
                                         {"-a", "0", "-b", "1", "-s", "o%d", "-r", "r%d", "-l", "list", "-o", "out.txt"});
    const int list = open(listPath.c_str(), O_WRONLY);  // returns once the run has opened it
    ASSERT_GE(list, 0);
    ASSERT_EQ(write(list, "5\n", 2), 2);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int unread = 1;
    while ((ioctl(list, FIONREAD, &unread) != 0 || unread != 0 || !BlockedReading(run.pid, "/list")) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_TRUE(BlockedReading(run.pid, "/list")) << "the run never came back for the second number";

    ASSERT_EQ(unlink((dir.path + "/o5").c_str()), 0);
    ASSERT_EQ(write(list, "5\n", 2), 2);
    close(list);

    const RunOutput output = FinishSeqmeter(run);
    EXPECT_EQ(output.out, kIdentical);
    EXPECT_EQ(output.err, "Error: Can't find file o5\n");
    EXPECT_EQ(output.status, 255);
    EXPECT_EQ(ReadFile(dir.path + "/out.txt"), kIdentical);
}

}  // namespace
