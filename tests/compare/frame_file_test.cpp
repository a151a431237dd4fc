#include "compare/frame_file.h"

#include <gtest/gtest.h>

#include <unistd.h>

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

TEST(ReadFrameBytesDeathTest, FewerBytesThanTheLengthEndTheRun)
{
    uint8_t buffer[8] = {};
    EXPECT_EXIT(ReadFrameBytes(PipeDelivering("abc"), buffer, 5, "shrunk.y"), testing::ExitedWithCode(255),
                "^Error: Can't read file shrunk.y\n$");
}

TEST(ReadFrameBytes, ReadsAcrossShortReads)
{
    uint8_t buffer[8] = {};
    const int file = PipeDelivering("abcdefgh");
    ReadFrameBytes(file, buffer, 8, "pipe");
    close(file);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 8), "abcdefgh");
}

TEST(FrameFileLengthDeathTest, PipeHasNoLength)
{
    EXPECT_EXIT(FrameFileLength(PipeDelivering("abc"), "pipe.y"), testing::ExitedWithCode(255),
                "^Error: Can't read file pipe.y\n$");
}

}  // namespace
