// Frames of more than 2 GiB, end to end, on sparse files that take almost no disk.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "run_harness.h"

namespace {

void MakeSparseFrame(const std::string& path, int64_t length, int64_t changedOffset)
{
    const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(file, 0);
    ASSERT_EQ(ftruncate(file, length), 0);
    if (changedOffset >= 0) {
        const char one = 1;
        ASSERT_EQ(pwrite(file, &one, 1, changedOffset), 1);
    }
    close(file);
}

TEST(LargeFrame, MoreThan2GiBIsMeasuredExactly)
{
    // One sample differs by 1 among n: MSE 1/n, so PSNR is 10 log10(65025 n).
    const int64_t n = (int64_t{1} << 31) + 4099;
    TempDir dir;
    MakeSparseFrame(dir.path + "/org.y", n, -1);
    MakeSparseFrame(dir.path + "/rec.y", n, n - 3);
    char expected[64];
    std::snprintf(expected, sizeof expected, "%f\n", 10.0 * std::log10(65025.0 * static_cast<double>(n)));

    const RunOutput output = RunSeqmeter(dir.path, {"-a", "0", "-b", "0", "-s", "org.y", "-r", "rec.y"});
    EXPECT_EQ(output.out, expected);
    EXPECT_EQ(output.err, "");
    EXPECT_EQ(output.status, 0);
}

}  // namespace
