#include "run/position/read_ahead.h"

#include <gtest/gtest.h>


namespace {

TEST(ReadAhead, DiskOrPageCacheByTheRate)
{
    struct Case {
        int64_t bytes;
        int64_t nanoseconds;
        bool fromDisk;
    };
    const Case cases[] = {
        {6 << 20, 600'000, false},     // 10 GB/s: the page cache
        {6 << 20, 3'500'000, true},    // 1.8 GB/s: a disk
        {1 << 20, 524'288, false},     // exactly 2 GB/s
        {1 << 20, 524'289, true},
        {(1 << 20) - 1, 1'000'000'000, false},  // too few bytes to tell
        {0, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadFromDisk(c.bytes, c.nanoseconds), c.fromDisk) << c.bytes << " bytes in " << c.nanoseconds << " ns";
}

TEST(ReadAhead, WindowOfAFewFramesWithinItsBytes)
{
    EXPECT_EQ(ReadAheadPositions(25344), 8);            // QCIF luma: the most frames
    EXPECT_EQ(ReadAheadPositions(3110400), 5);          // 1080p 4:2:0: 32 MiB over both sides
    EXPECT_EQ(ReadAheadPositions(12441600), 1);         // 4K 4:2:0: always the next
    EXPECT_EQ(ReadAheadPositions(int64_t{1} << 40), 1);
    EXPECT_EQ(ReadAheadPositions(0), 8);
}

}  // namespace
