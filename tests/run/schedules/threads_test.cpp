// Runs on several threads (-t): the refused counts, and that the first
// failing position decides what is printed however the threads meet the
// failures, with the report and result file the same at every count.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_harness.h"

namespace {

// Frame files o000 ... and r000 ... of 16x16 gray frames whose samples vary
// with the frame, so that every line differs from its neighbours.
Files FrameFiles(int frames)
{
    Files files;
    for (int k = 0; k < frames; ++k) {
        char org[16];
        char rec[16];
        std::snprintf(org, sizeof org, "o%03d", k);
        std::snprintf(rec, sizeof rec, "r%03d", k);
        std::string orgBytes(256, '\0');
        std::string recBytes(256, '\0');
        for (int i = 0; i < 256; ++i) {
            orgBytes[static_cast<size_t>(i)] = static_cast<char>((i * 7 + k * 13) & 0xff);
            recBytes[static_cast<size_t>(i)] = static_cast<char>(((i * 7 + k * 13) & 0xff) ^ (i % (k % 5 + 2)));
        }
        files[org] = orgBytes;
        files[rec] = recBytes;
    }
    return files;
}

const std::vector<std::string> kRun100 = {"-a", "0", "-b", "99", "-s", "o%03d", "-r", "r%03d", "-f", "16x16:gray",
                                          "-o", "out.txt"};

RunOutput RunAt(const std::string& dir, std::vector<std::string> words, const char* threads)
{
    words.insert(words.end(), {"-t", threads});
    return RunSeqmeter(dir, words);
}

std::string FirstLines(const std::string& text, int count)
{
    size_t end = 0;
    for (int i = 0; i < count; ++i)
        end = text.find('\n', end) + 1;
    return text.substr(0, end);
}

TEST(Threads, RefusedCountsBeforeAnyFileIsOpened)
{
    for (const char* count : {"-1", "+4", " 4", "", "4x", "x", "4097", "99999999999999999999", "0x10"}) {
        SCOPED_TRACE(count);
        TempDir dir;
        const RunOutput output =
            RunSeqmeter(dir.path, {"-a", "0", "-b", "0", "-s", "o", "-r", "r", "-o", "out.txt", "-t", count});
        EXPECT_EQ(output.out, "");
        EXPECT_EQ(output.err, std::string("Error: Unsupported thread count ") + count + "\n");
        EXPECT_EQ(output.status, 255);
        EXPECT_FALSE(FileExists(dir.path + "/out.txt"));
    }
}

TEST(Threads, AcceptedCountsPrintTheSameLines)
{
    TempDir dir;
    WriteFiles(dir.path, FrameFiles(20));
    const std::vector<std::string> words = {"-a", "0", "-b", "19", "-s", "o%03d", "-r", "r%03d", "-f", "16x16:gray"};
    const RunOutput one = RunSeqmeter(dir.path, words);
    ASSERT_EQ(one.status, 0) << one.err;
    for (const char* count : {"0", "1", "2", "0004", "4096"}) {
        SCOPED_TRACE(count);
        const RunOutput output = RunAt(dir.path, words, count);
        EXPECT_EQ(output.out, one.out);
        EXPECT_EQ(output.err, "");
        EXPECT_EQ(output.status, 0);
    }
}

TEST(Threads, FirstFailingPositionDecides)
{
    // A frame file missing at position 50 and one cut short at 80: the
    // threads may meet 80 first, but the run prints lines 0-49 and the
    // message for 50, and nothing after it; without the first fault, 0-79
    // and the message for 80.
    struct Case {
        const char* name;
        bool missing50;
        int lines;
        const char* err;
    } const cases[] = {
        {"missing at 50, cut at 80", true, 50, "Error: Can't find file o050\n"},
        {"cut at 80", false, 80, "Error: File r080 holds 255 bytes, not one frame of 256 bytes (16x16:gray)\n"},
    };
    TempDir whole;
    WriteFiles(whole.path, FrameFiles(100));
    const RunOutput complete = RunSeqmeter(whole.path, kRun100);
    ASSERT_EQ(complete.status, 0) << complete.err;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        Files files = FrameFiles(100);
        if (c.missing50)
            files.erase("o050");
        files["r080"].pop_back();
        WriteFiles(dir.path, files);
        for (const char* threads : {"1", "8", "15"}) {
            SCOPED_TRACE(testing::Message() << "-t " << threads);
            const RunOutput output = RunAt(dir.path, kRun100, threads);
            EXPECT_EQ(output.out, FirstLines(complete.out, c.lines));
            EXPECT_EQ(output.err, c.err);
            EXPECT_EQ(output.status, 255);
            EXPECT_EQ(ReadFile(dir.path + "/out.txt"), output.out);
        }
    }
}

TEST(Threads, ReportAndResultFileAreTheSameBytes)
{
    // YUV4MPEG2 on both sides with SSIM, a list that repeats and jumps back,
    // and a run to the last frame.
    const std::string org = ExampleFile("org.y4m");
    const std::string rec = ExampleFile("rec.y4m");
    TempDir dir;
    WriteFiles(dir.path, {{"org.y4m", org}, {"rec.y4m", rec}, {"list", "2\n2\n0\n1\n"}});
    const std::vector<std::vector<std::string>> runs = {
        {"-a", "0", "-b", "-1", "-s", "org.y4m", "-r", "rec.y4m", "-m", "ssim,psnr", "-o", "out.txt", "-j", "r.json"},
        {"-a", "0", "-b", "2", "-s", "org.y4m", "-r", "rec.y4m", "-d", "0", "-l", "list", "-o", "out.txt", "-j",
         "r.json"},
    };
    for (const std::vector<std::string>& words : runs) {
        const RunOutput one = RunSeqmeter(dir.path, words);
        ASSERT_EQ(one.status, 0) << one.err;
        const std::string report = ReadFile(dir.path + "/r.json");
        const std::string results = ReadFile(dir.path + "/out.txt");
        for (const char* threads : {"2", "8"}) {
            SCOPED_TRACE(testing::Message() << "-t " << threads);
            const RunOutput output = RunAt(dir.path, words, threads);
            EXPECT_EQ(output.out, one.out);
            EXPECT_EQ(output.status, 0) << output.err;
            EXPECT_EQ(ReadFile(dir.path + "/r.json"), report);
            EXPECT_EQ(ReadFile(dir.path + "/out.txt"), results);
        }
    }
}

TEST(Threads, ThreadsThatCannotBeCreatedAreAMallocError)
{
    if (UnderSanitizer())
        GTEST_SKIP() << "the sanitizers reserve more address space than the limit allows";
    // 256 threads' stacks of 8 MiB each do not fit in 256 MiB of address space.
    TempDir dir;
    WriteFiles(dir.path, FrameFiles(2));
    RunLimits limits;
    limits.addressSpaceBytes = uint64_t{256} << 20;
    const RunOutput output = RunSeqmeter(
        dir.path, {"-a", "0", "-b", "1", "-s", "o%03d", "-r", "r%03d", "-o", "out.txt", "-t", "4096"}, limits);
    EXPECT_EQ(output.out, "");
    EXPECT_EQ(output.err, "Error: Malloc error!\n");
    EXPECT_EQ(output.status, 255);
    EXPECT_EQ(ReadFile(dir.path + "/out.txt"), "");
}

}  // namespace
