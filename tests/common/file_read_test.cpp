#include "common/file_read.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "run_harness.h"

namespace {

// A pipe that delivers the given bytes and then ends, standing for a file that
// shrank between its length being taken and its bytes being read.
int PipeDelivering(const std::string& bytes)
{
    int ends[2];
    if (pipe(ends) != 0)
        return -1;
    if (write(ends[1], bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        return -1;
    close(ends[1]);
    return ends[0];
}

TEST(ReadUpTo, ReadsAcrossShortReadsUntilTheEnd)
{
    uint8_t buffer[16] = {};
    const int file = PipeDelivering("abcdefgh");
    EXPECT_EQ(ReadUpTo(file, buffer, 16, kAtPosition), 8);
    close(file);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 8), "abcdefgh");
}

TEST(ReadUpTo, FewerBytesThanAskedAreNoWholeRead)
{
    uint8_t buffer[8] = {};
    const int file = PipeDelivering("abc");
    EXPECT_FALSE(ReadExactly(file, buffer, 5, kAtPosition));
    close(file);
}

TEST(ReadUpTo, AtAnOffsetAndAtTheEnd)
{
    TempDir dir;
    WriteFiles(dir.path, {{"f", "0123456789"}});
    const int file = OpenForReading(dir.path + "/f");
    ASSERT_GE(file, 0);
    EXPECT_EQ(ReadableLength(file), 10);
    uint8_t buffer[4] = {};
    ASSERT_TRUE(ReadExactly(file, buffer, 4, 6));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 4), "6789");
    EXPECT_FALSE(ReadExactly(file, buffer, 4, 7));
    EXPECT_TRUE(EndsAt(file, 10));
    EXPECT_FALSE(EndsAt(file, 9));
    CloseFile(file);
}

TEST(ReadableLength, PipesAndFoldersHaveNone)
{
    const int pipeEnd = PipeDelivering("abc");
    EXPECT_EQ(ReadableLength(pipeEnd), -1);
    close(pipeEnd);
    TempDir dir;
    const int folder = OpenForReading(dir.path);
    ASSERT_GE(folder, 0);
    EXPECT_EQ(ReadableLength(folder), -1);
    CloseFile(folder);
    EXPECT_EQ(OpenForReading(dir.path + "/missing"), -1);
}

TEST(AdviseWillNeed, NamesThatAreNoRegularFileArePassedOver)
{
    // None of these may fail, block or end the run: their errors belong to
    // their own positions.
    TempDir dir;
    WriteFiles(dir.path, {{"frame", Flat(4096, 1)}, {"folder/inside", ""}});
    ASSERT_EQ(mkfifo((dir.path + "/fifo").c_str(), 0600), 0);
    for (const char* name : {"frame", "missing", "folder", "fifo"})
        AdviseWillNeed(dir.path + "/" + name, 1 << 20);
    AdviseWillNeed("/dev/null", 1 << 20);
    EXPECT_EQ(ReadFile(dir.path + "/frame"), Flat(4096, 1));
}

}  // namespace
