// An encoded file is read once at every thread count: one reader demuxes
// it and feeds every stretch's decoder. The bytes read are counted by
// strace, from the reads of the file's own descriptors.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "decode/encoded_harness.h"
#include "run_harness.h"

namespace {

#ifdef SEQMETER_DECODING

// The bytes the command's threads read from file, by strace's log of each.
int64_t BytesRead(const std::string& dir, const std::string& file, const std::string& command)
{
    const std::string logs = dir + "/strace";
    // LeakSanitizer stops the threads through ptrace, which strace holds.
    if (!Shell(dir, "rm -rf strace && mkdir strace && ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" "
                    "strace -ff --seccomp-bpf -y -e trace=read,readv -o strace/t " +
                        command))
        return -1;
    const std::string sum = "cat '" + logs + "'/t.* | grep -F '" + dir + "/" + file +
                            ">' | grep -oE '= [0-9]+$' | awk '{s += $2} END {print s + 0}'";
    FILE* pipe = popen(sum.c_str(), "r");
    char line[64] = {};
    const bool read = pipe != nullptr && std::fgets(line, sizeof line, pipe) != nullptr;
    if (pipe != nullptr)
        pclose(pipe);
    return read ? std::atoll(line) : -1;
}

TEST(OneRead, EveryThreadCountReadsTheFileOnce)
{
    if (!HaveFfmpeg() || std::system("command -v strace > /dev/null") != 0)
        GTEST_SKIP() << "FFmpeg makes this test's material, and strace counts its reads";
    const TempDir dir;
    // 4000 frames with a keyframe every 20: 200 places to start a stretch.
    ASSERT_TRUE(Shell(dir.path, Ffmpeg("-f lavfi -i testsrc2=size=64x64:rate=25 -frames:v 4000 -pix_fmt yuv420p "
                                       "org.y4m")));
    ASSERT_TRUE(Shell(dir.path, Ffmpeg("-i org.y4m -c:v libx264 -threads 4 -bf 3 -g 20 -crf 20 long.mkv")));
    const auto size = static_cast<int64_t>(ReadFile(dir.path + "/long.mkv").size());
    const std::string seqmeter = SeqmeterPath();
    const std::vector<std::string> runs = {"-t 1 -a 0 -b -1", "-t 2 -a 0 -b -1", "-t 8 -a 0 -b -1",
                                           "-t 15 -a 0 -b -1", "-t 8 -a 3900 -b 3910 -d 3900"};
    for (const std::string& run : runs) {
        SCOPED_TRACE(run);
        const int64_t bytes =
            BytesRead(dir.path, "long.mkv", "'" + seqmeter + "' " + run + " -s org.y4m -r long.mkv > out.txt");
        ASSERT_GT(bytes, 0);
        EXPECT_LE(bytes, size * 11 / 10) << "bytes read of a file of " << size;
    }
}

#endif

}  // namespace
