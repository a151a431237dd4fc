// Runs that read a side from standard input or a FIFO, as from a decoder:
// the writer is a child process that sends the bytes in pieces.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "run_harness.h"

namespace {

// The raw frames of a YUV4MPEG2 file whose FRAME lines are plain.
std::string RawFrames(const std::string& y4m, int64_t frameBytes)
{
    std::string raw;
    size_t at = y4m.find('\n') + 1;
    while (at < y4m.size()) {
        at += 6;  // "FRAME\n"
        raw += y4m.substr(at, static_cast<size_t>(frameBytes));
        at += static_cast<size_t>(frameBytes);
    }
    return raw;
}

constexpr int64_t kQcif420 = 176 * 144 * 3 / 2;

// Runs seqmeter in dir with a writer sending bytes into the FIFO named fifo
// there; as standard input too when stdinFromFifo. The writer's status goes
// into writerStatus.
RunOutput RunWithStream(const std::string& dir, const std::vector<std::string>& words, const std::string& bytes,
                        bool stdinFromFifo, int& writerStatus, size_t pieceBytes = 65536, int pauseMicroseconds = 0)
{
    const std::string fifo = dir + "/fifo";
    unlink(fifo.c_str());
    if (mkfifo(fifo.c_str(), 0600) != 0)
        ADD_FAILURE() << "mkfifo";
    const int writer = StartWriter(fifo, bytes, pieceBytes, pauseMicroseconds);
    RunLimits limits;
    if (stdinFromFifo)
        limits.stdinPath = fifo;
    const RunOutput output = RunSeqmeter(dir, words, limits);
    writerStatus = FinishWriter(writer);
    return output;
}

struct StreamCase {
    const char* name;
    std::vector<std::string> words;  // the stream is "-" on standard input
    std::string stream;
    std::vector<std::string> fileWords;  // the same run with the stream as a file, s.y4m or s.yuv
    std::string err;
    int status;
};

TEST(Streams, SameLinesAsFromFiles)
{
    const std::string org = ExampleFile("org.y4m");
    const std::string rec = ExampleFile("rec.y4m");
    const std::string raw = RawFrames(org, kQcif420);
    const StreamCase cases[] = {
        {"a .y4m stream on standard input", {"-a", "0", "-b", "2", "-s", "-", "-r", "rec.y4m"}, org,
         {"-a", "0", "-b", "2", "-s", "s.y4m", "-r", "rec.y4m"}, "", 0},
        {"raw frames with -f, the stream as reconstruction", {"-a", "0", "-b", "2", "-s", "rec.y4m", "-r", "-", "-f", "176x144"},
         raw, {"-a", "0", "-b", "2", "-s", "rec.y4m", "-r", "s.yuv", "-f", "176x144"}, "", 0},
        {"-d skips frames", {"-a", "0", "-b", "1", "-s", "rec.y4m", "-r", "-", "-d", "1"}, org,
         {"-a", "0", "-b", "1", "-s", "rec.y4m", "-r", "s.y4m", "-d", "1"}, "", 0},
        {"a list jumps forward and asks for one frame twice",
         {"-a", "0", "-b", "2", "-s", "-", "-r", "rec.y4m", "-l", "list", "-m", "psnr,ssim"}, org,
         {"-a", "0", "-b", "2", "-s", "s.y4m", "-r", "rec.y4m", "-l", "list", "-m", "psnr,ssim"}, "", 0},
        {"a list that goes back", {"-a", "0", "-b", "2", "-s", "-", "-r", "rec.y4m", "-l", "back"}, org,
         {"-a", "0", "-b", "0", "-s", "s.y4m", "-r", "rec.y4m", "-l", "back"},
         "Error: Can't go back to frame 0 in stream -: frame 1 was read already\n", 255},
        {"a stream that ends before a frame", {"-a", "0", "-b", "3", "-s", "-", "-r", "rec.y4m", "-d", "0"}, org,
         {"-a", "0", "-b", "2", "-s", "s.y4m", "-r", "rec.y4m"}, "Error: Can't find frame 3 in file -\n", 255},
        {"a raw stream that ends between frames", {"-a", "0", "-b", "2", "-s", "rec.y4m", "-r", "-", "-f", "176x144"},
         raw.substr(0, 2 * kQcif420), {"-a", "0", "-b", "1", "-s", "rec.y4m", "-r", "s.yuv", "-f", "176x144"},
         "Error: Can't find frame 2 in file -\n", 255},
        {"a raw stream cut inside a frame", {"-a", "0", "-b", "2", "-s", "rec.y4m", "-r", "-", "-f", "176x144"},
         raw.substr(0, 2 * kQcif420 + 100), {"-a", "0", "-b", "1", "-s", "rec.y4m", "-r", "two.yuv", "-f", "176x144"},
         "Error: Frame 2 of file - is cut short\n", 255},
        {"a .y4m stream cut inside a FRAME line", {"-a", "0", "-b", "2", "-s", "-", "-r", "rec.y4m"},
         org.substr(0, org.size() - kQcif420 - 3), {"-a", "0", "-b", "1", "-s", "org.y4m", "-r", "rec.y4m"},
         "Error: Frame 2 of file - is cut short\n", 255},
        // -b -1: a stream ends where it ends exactly after a frame.
        {"all frames of a .y4m stream", {"-a", "0", "-b", "-1", "-s", "-", "-r", "rec.y4m"}, org,
         {"-a", "0", "-b", "2", "-s", "s.y4m", "-r", "rec.y4m"}, "", 0},
        {"all frames of a raw stream, shorter than the other side",
         {"-a", "0", "-b", "-1", "-s", "rec.y4m", "-r", "-", "-f", "176x144"}, raw.substr(0, 2 * kQcif420),
         {"-a", "0", "-b", "1", "-s", "rec.y4m", "-r", "s.yuv", "-f", "176x144"}, "", 0},
        {"all frames of a raw stream cut inside a frame",
         {"-a", "0", "-b", "-1", "-s", "rec.y4m", "-r", "-", "-f", "176x144"}, raw.substr(0, 2 * kQcif420 + 100),
         {"-a", "0", "-b", "1", "-s", "rec.y4m", "-r", "two.yuv", "-f", "176x144"},
         "Error: Frame 2 of file - is cut short\n", 255},
        {"all frames of a .y4m stream cut inside a FRAME line", {"-a", "0", "-b", "-1", "-s", "-", "-r", "rec.y4m"},
         org.substr(0, org.size() - kQcif420 - 3), {"-a", "0", "-b", "1", "-s", "org.y4m", "-r", "rec.y4m"},
         "Error: Frame 2 of file - is cut short\n", 255},
    };
    for (const StreamCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        WriteFiles(dir.path, {{"org.y4m", org}, {"rec.y4m", rec}, {"s.y4m", c.stream}, {"s.yuv", c.stream}, {"list", "0\n2\n2\n"},
                              {"back", "1\n0\n"},
                              {"two.yuv", raw.substr(0, 2 * kQcif420)}});
        const RunOutput fromFiles = RunSeqmeter(dir.path, c.fileWords);
        // One thread reads the stream in order however many measure it.
        for (const char* threads : {"1", "4"}) {
            SCOPED_TRACE(testing::Message() << "-t " << threads);
            std::vector<std::string> words = c.words;
            words.insert(words.end(), {"-t", threads});
            int writerStatus = -1;
            const RunOutput fromStream = RunWithStream(dir.path, words, c.stream, true, writerStatus, 7777, 50);
            EXPECT_EQ(fromStream.out, fromFiles.out);
            EXPECT_EQ(fromStream.err, c.err);
            EXPECT_EQ(fromStream.status, c.status);
            EXPECT_FALSE(fromStream.out.empty());
        }
    }
}

TEST(Streams, NamedFifoAndTheReport)
{
    // A FIFO named by the pattern is a stream as well, as a process
    // substitution is; the report names standard input "-".
    const std::string org = ExampleFile("org.y4m");
    TempDir dir;
    WriteFiles(dir.path, {{"rec.y4m", ExampleFile("rec.y4m")}});
    int writerStatus = -1;
    const RunOutput named =
        RunWithStream(dir.path, {"-a", "0", "-b", "2", "-s", "fifo", "-r", "rec.y4m"}, org, false, writerStatus);
    EXPECT_EQ(named.out, ExampleFile("expected-y4m-output.txt"));
    EXPECT_EQ(writerStatus, 0);

    const RunOutput reported = RunWithStream(dir.path, {"-a", "0", "-b", "0", "-s", "-", "-r", "rec.y4m", "-j", "r.json"},
                                             org, true, writerStatus);
    ASSERT_EQ(reported.status, 0) << reported.err;
    const nlohmann::json report = nlohmann::json::parse(ReadFile(dir.path + "/r.json"));
    EXPECT_EQ(report["frames"][0]["org_file"], "-");
    EXPECT_EQ(report["settings"]["orgfile"], "-");
}

TEST(Streams, NotReadPastTheLastFrameNeeded)
{
    // Four megabytes more than the two frames asked for: the writer finds the
    // pipe closed, as it would with head.
    const std::string org = ExampleFile("org.y4m");
    TempDir dir;
    WriteFiles(dir.path, {{"rec.y4m", ExampleFile("rec.y4m")}});
    int writerStatus = -1;
    const RunOutput output = RunWithStream(dir.path, {"-a", "0", "-b", "1", "-s", "-", "-r", "rec.y4m"},
                                           org + std::string(4 << 20, '\0'), true, writerStatus);
    EXPECT_EQ(output.status, 0) << output.err;
    EXPECT_EQ(writerStatus, 3);
}

TEST(Streams, Refused)
{
    TempDir dir;
    WriteFiles(dir.path, {{"r", Flat(4, 0)}});
    int writerStatus = -1;
    const RunOutput formatless =
        RunWithStream(dir.path, {"-a", "0", "-b", "0", "-s", "-", "-r", "r"}, Flat(4, 0), true, writerStatus);
    EXPECT_EQ(formatless.err,
              "Error: No frame format for stream -: give -f WIDTHxHEIGHT[:PIXFMT] or send YUV4MPEG2\n");
    EXPECT_EQ(formatless.status, 255);
    const RunOutput both = RunSeqmeter(dir.path, {"-a", "0", "-b", "0", "-s", "-", "-r", "-", "-o", "out.txt"});
    EXPECT_EQ(both.err, "Error: Only one side can read standard input\n");
    EXPECT_EQ(both.status, 255);
    EXPECT_FALSE(FileExists(dir.path + "/out.txt"));
    const RunOutput empty = RunWithStream(dir.path, {"-a", "0", "-b", "0", "-s", "-", "-r", "r"}, "", true, writerStatus);
    EXPECT_EQ(empty.err, "Error: Stream - is empty\n");
    EXPECT_EQ(empty.out, "");
    EXPECT_EQ(empty.status, 255);
    // One pipe on both sides would split its frames between them, one FIFO
    // named twice wait for ever: both are refused before anything is read.
    for (const std::vector<std::string>& sides : {std::vector<std::string>{"-", "/dev/stdin"},
                                                   std::vector<std::string>{"fifo", "fifo"}}) {
        const RunOutput twice =
            RunWithStream(dir.path, {"-a", "0", "-b", "0", "-s", sides[0], "-r", sides[1], "-f", "2x2:gray"},
                          Flat(8, 0), true, writerStatus);
        EXPECT_EQ(twice.err, "Error: Files " + sides[0] + " and " + sides[1] + " are one stream: each side needs its own\n");
        EXPECT_EQ(twice.out, "");
        EXPECT_EQ(twice.status, 255);
    }
    // A file named "-" is still reached as ./-.
    WriteFiles(dir.path, {{"-", Flat(4, 1)}});
    const RunOutput dotted = RunSeqmeter(dir.path, {"-a", "0", "-b", "0", "-s", "./-", "-r", "r"});
    EXPECT_EQ(dotted.out, kOffByOne);
}

TEST(Streams, MemoryThatCannotBeHadIsAnErrorNotAnAbort)
{
    if (UnderSanitizer())
        GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
    // With a list, a stream keeps its last frame: 80 GB of it here.
    TempDir dir;
    WriteFiles(dir.path, {{"list", "0\n"}, {"r", Flat(16, 0)}});
    const std::string fifo = dir.path + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int writer = StartWriter(fifo, Flat(4096, 0), 4096, 0);
    RunLimits limits;
    limits.stdinPath = fifo;
    limits.addressSpaceBytes = uint64_t{1} << 30;
    const RunOutput output = RunSeqmeter(
        dir.path, {"-a", "0", "-b", "0", "-s", "-", "-r", "r", "-f", "200000x200000:gray16le", "-l", "list"}, limits);
    FinishWriter(writer);
    EXPECT_EQ(output.out, "");
    EXPECT_EQ(output.err, "Error: Malloc error!\n");
    EXPECT_EQ(output.status, 255);
}

// A frame of a stream is held in memory as its bytes come, not as large as
// its header claims: a 3.6 GB frame whose stream ends after 10 bytes is cut
// short within an address space of 1 GiB at any thread count.
TEST(Streams, HeldFrameGrowsWithItsBytes)
{
    if (UnderSanitizer())
        GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
    TempDir dir;
    const std::string header = "YUV4MPEG2 W60000 H60000 F25:1 Cmono\nFRAME\n";
    WriteFiles(dir.path, {{"short.y4m", header + Flat(10, 0)}, {"rec.y4m", header}});
    // The reconstruction is whole, and sparse: it takes no room on disk.
    ASSERT_EQ(truncate((dir.path + "/rec.y4m").c_str(), static_cast<off_t>(header.size() + int64_t{60000} * 60000)), 0);
    for (const char* threads : {"1", "2", "4"}) {
        SCOPED_TRACE(threads);
        RunLimits limits;
        limits.stdinPath = dir.path + "/short.y4m";
        limits.addressSpaceBytes = uint64_t{1} << 30;
        const RunOutput output =
            RunSeqmeter(dir.path, {"-a", "0", "-b", "0", "-s", "-", "-r", "rec.y4m", "-t", threads}, limits);
        EXPECT_EQ(output.out, "");
        EXPECT_EQ(output.err, "Error: Frame 0 of file - is cut short\n");
        EXPECT_EQ(output.status, 255);
    }
}

}  // namespace
