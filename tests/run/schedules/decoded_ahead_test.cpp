// A reconstruction whose frames a run takes in order (against an original
// read on standard input) is decoded in stretches ahead of the run: the
// same lines, report and status as one decoder's, where the run starts and
// ends inside the file, where the stretches are too long to hold and where
// the run ends inside one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decode/encoded_harness.h"
#include "run_harness.h"

namespace {

#ifdef SEQMETER_DECODING

RunOutput InOrder(const std::string& dir, const std::string& org, const std::string& rec, const char* threads,
                  std::vector<std::string> range = {"-a", "0", "-b", "-1"})
{
    RunLimits limits;
    limits.stdinPath = dir + "/" + org;
    std::vector<std::string> words = {"-t", threads, "-s", "-", "-r", rec, "-j", "-"};
    words.insert(words.end(), range.begin(), range.end());
    return RunSeqmeter(dir, words, limits);
}

void ExpectAlike(const RunOutput& one, const RunOutput& many, const std::string& threads)
{
    EXPECT_EQ(many.out, one.out) << threads;
    EXPECT_EQ(many.err, one.err) << threads;
    EXPECT_EQ(many.status, one.status) << threads;
}

TEST(DecodedAhead, RunsThatStartAndEndInsideTheFileGiveOneDecodersAnswer)
{
    if (!HaveFfmpeg())
        GTEST_SKIP() << "FFmpeg makes this test's material";
    const TempDir dir;
    // Five stretches of 20 frames.
    ASSERT_TRUE(Shell(dir.path, Ffmpeg("-f lavfi -i testsrc2=size=176x144:rate=25 -frames:v 100 -pix_fmt yuv420p "
                                       "org.y4m")));
    ASSERT_TRUE(Shell(dir.path, Ffmpeg("-i org.y4m -c:v libx264 -threads 4 -bf 3 -crf 30 -x264-params "
                                       "scenecut=0:keyint=10:min-keyint=10 x264.mkv")));
    const std::vector<std::vector<std::string>> ranges = {
        {"-a", "30", "-b", "60", "-d", "30"}, {"-a", "0", "-b", "45"},  {"-a", "10", "-b", "-1", "-d", "25"},
        {"-a", "95", "-b", "99"},             {"-a", "0", "-b", "150"}, {"-a", "0", "-b", "19"}};
    for (const std::vector<std::string>& range : ranges) {
        SCOPED_TRACE(range[1] + " to " + range[3]);
        const RunOutput one = InOrder(dir.path, "org.y4m", "x264.mkv", "1", range);
        for (const char* threads : {"2", "8"})
            ExpectAlike(one, InOrder(dir.path, "org.y4m", "x264.mkv", threads, range), threads);
    }
}

TEST(DecodedAhead, LongStretchesAndEarlyEndsGiveOneDecodersAnswer)
{
    if (!HaveFfmpeg())
        GTEST_SKIP() << "FFmpeg makes this test's material";
    const TempDir dir;
    // 1080p: a first stretch of 60 frames (more than is held of one, 190 MB)
    // before stretches of 10; then one of 10 before one of 60.
    ASSERT_TRUE(Shell(dir.path, Ffmpeg("-f lavfi -i testsrc2=size=1920x1080:rate=25 -frames:v 90 -pix_fmt yuv420p "
                                       "org.y4m")));
    const std::string encode = "-i org.y4m -c:v libx264 -preset ultrafast -threads 4 -crf 30 -x264-params "
                               "keyint=1000:scenecut=0 ";
    ASSERT_TRUE(Shell(dir.path, Ffmpeg(encode + "-force_key_frames 'expr:eq(n,0)+gte(n,60)*not(mod(n,10))' "
                                                "long_first.mkv")));
    ASSERT_TRUE(Shell(dir.path, Ffmpeg(encode + "-force_key_frames 'expr:lte(n,20)*not(mod(n,10))' long_last.mkv")));
    ASSERT_TRUE(Shell(dir.path, Ffmpeg("-i org.y4m -frames:v 12 short.y4m")));
    for (const char* rec : {"long_first.mkv", "long_last.mkv"}) {
        for (const char* org : {"org.y4m", "short.y4m"}) {
            SCOPED_TRACE(std::string(rec) + " against " + org);
            const RunOutput one = InOrder(dir.path, org, rec, "1");
            EXPECT_EQ(one.status, 0) << one.err;
            for (const char* threads : {"2", "8"})
                ExpectAlike(one, InOrder(dir.path, org, rec, threads), threads);
        }
    }
}

#endif

}  // namespace
