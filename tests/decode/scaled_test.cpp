// A reconstruction of another size measured at its original's (-Z): every
// value line is seqmeter's on FFmpeg's own upscale of it, made with the
// same scaler options, whatever the reconstruction's container and the
// thread count.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "decode/encoded_harness.h"
#include "run_harness.h"

namespace {

#ifdef SEQMETER_DECODING

// Subsampled and full chroma, and 8 and 10 bits a sample, so that the scaler meets chroma planes
// of another size than luma as well as samples two bytes wide.
constexpr const char* kPixelFormats[] = {"yuv420p", "yuv420p10le", "yuv444p"};
// 1920x1080 divided by 1.5, 2 and 3. The shape stays 16:9, so both directions scale by the same
// factor.
constexpr const char* kSizes[] = {"1280x720", "960x540", "640x360"};

// Turns 1280x720 into 1280:720, the form FFmpeg's scale filter takes. The text must hold an x:
// without one, find gives npos, npos + 1 wraps to 0, and 640 would become 640:640.
std::string Scale(const std::string& size)
{
    return size.substr(0, size.find('x')) + ":" + size.substr(size.find('x') + 1);
}

// 1920x1080 originals of 3 frames, and their reconstructions at each size
// as .y4m, raw .yuv and a lossless .mkv.
class Scaled : public testing::Test {
protected:
    // Runs once before the first test, so the tests share one set of files and must not change
    // them. Without FFmpeg it returns with dir_ still null, and SetUp then keeps the test bodies
    // from reaching Dir().
    static void SetUpTestSuite()
    {
        if (!HaveFfmpeg())
            return;
        dir_ = std::make_unique<TempDir>();
        for (const char* pixels : kPixelFormats) {
            const std::string org = std::string("org_") + pixels + ".y4m";
            ASSERT_TRUE(Shell(Dir(), Ffmpeg(std::string("-f lavfi -i testsrc2=size=1920x1080:rate=25 -frames:v 3 ") +
                                            "-pix_fmt " + pixels + " -strict -1 " + org)));
            for (const char* size : kSizes) {
                const std::string rec = std::string("rec_") + pixels + "_" + size;
                // The .yuv and the .mkv below are made from this .y4m and not from the original,
                // so all three containers hold the same samples and may be held to the same
                // expected output. FFmpeg writes 10-bit .y4m files only with -strict -1.
                ASSERT_TRUE(Shell(Dir(), Ffmpeg("-i " + org + " -vf scale=" + Scale(size) + " -strict -1 " + rec + ".y4m")));
                ASSERT_TRUE(Shell(Dir(), Ffmpeg("-i " + rec + ".y4m -f rawvideo " + rec + ".yuv")));
                ASSERT_TRUE(Shell(Dir(), Ffmpeg("-i " + rec + ".y4m -c:v ffv1 " + rec + ".mkv")));
            }
        }
    }

    // The directory lives until the last test has run. When SetUpTestSuite made none, resetting
    // the null pointer does nothing.
    static void TearDownTestSuite() { dir_.reset(); }

    // A skip here, before the body, keeps the test from running at all, whereas the return in
    // SetUpTestSuite only leaves the material unmade.
    void SetUp() override
    {
        if (!HaveFfmpeg())
            GTEST_SKIP() << "FFmpeg makes this test's material";
    }

    // Dereferences dir_, so it may be called only once SetUpTestSuite has made the directory.
    static const std::string& Dir() { return dir_->path; }

    static RunOutput Seqmeter(const std::vector<std::string>& words) { return RunSeqmeter(Dir(), words); }

private:
    // Static because GoogleTest builds a new fixture object for each test, while the files have to
    // outlast them all.
    static std::unique_ptr<TempDir> dir_;
};

std::unique_ptr<TempDir> Scaled::dir_;

// Each of the 18 combinations of pixel format, size and filter is measured once on FFmpeg's
// upscale without -Z, then six times with it: two thread counts, each with three containers.
TEST_F(Scaled, EveryValueLineIsThatOfFfmpegsUpscale)
{
    for (const char* pixels : kPixelFormats)
        for (const char* size : kSizes)
            for (const std::string filter : {"lanczos", "bicubic"}) {
                SCOPED_TRACE(std::string(pixels) + " " + size + " " + filter);
                const std::string org = std::string("org_") + pixels + ".y4m";
                const std::string rec = std::string("rec_") + pixels + "_" + size;
                // FFmpeg's lanczos takes a = 5 only from -param0; bicubic keeps its own B and C.
                const std::string param = filter == "lanczos" ? " -param0 5" : "";
                // The flags and the dither setting take part in the sample values, so changing one
                // here alone would make the outputs differ. up.yuv has the same name in every
                // turn, so it must be measured before the next combination replaces it.
                ASSERT_TRUE(Shell(Dir(), Ffmpeg("-i " + rec + ".y4m -sws_flags " + filter +
                                                "+accurate_rnd+full_chroma_int+full_chroma_inp+bitexact" + param +
                                                " -sws_dither none -vf scale=1920:1080 -f rawvideo up.yuv")));
                // up.yuv carries no header, so -f supplies its size and pixel format. It already
                // has the original's size, hence no -Z.
                const RunOutput expected =
                    Seqmeter({"-a", "0", "-b", "-1", "-f", std::string("1920x1080:") + pixels, "-s", org, "-r", "up.yuv"});
                ASSERT_EQ(expected.status, 0) << expected.err;
                // One line for each of the 3 frames. Without this check, two empty outputs would
                // compare equal and the test would prove nothing.
                ASSERT_EQ(std::count(expected.out.begin(), expected.out.end(), '\n'), 3);
                for (const char* threads : {"1", "8"}) {
                    SCOPED_TRACE(std::string("-t ") + threads);
                    for (const std::string kind : {".y4m", ".mkv"}) {
                        const RunOutput run =
                            Seqmeter({"-t", threads, "-Z", filter, "-a", "0", "-b", "-1", "-s", org, "-r", rec + kind});
                        // The output is compared before the status, and both without stopping, so
                        // one failing container doesn't hide the results of the others.
                        EXPECT_EQ(run.out, expected.out) << kind << run.err;
                        EXPECT_EQ(run.status, 0);
                    }
                    // A raw reconstruction can't tell its own size, so -g gives it, for example
                    // 640x360, while -f keeps the original's 1920x1080 and the pixel format of
                    // both.
                    const RunOutput raw = Seqmeter({"-t", threads, "-Z", filter, "-g", size, "-f",
                                                    std::string("1920x1080:") + pixels, "-a", "0", "-b", "-1", "-s",
                                                    org, "-r", rec + ".yuv"});
                    EXPECT_EQ(raw.out, expected.out) << raw.err;
                }
            }
}

// The report says how the reconstruction was scaled, and from what size;
// a reconstruction of the original's own size is measured as it is.
TEST_F(Scaled, TheReportRecordsTheScaling)
{
    const RunOutput run = Seqmeter({"-Z", "lanczos", "-a", "0", "-b", "-1", "-s", "org_yuv420p.y4m", "-r",
                                    "rec_yuv420p_640x360.mkv", "-j", "scaled.json"});
    ASSERT_EQ(run.status, 0) << run.err;
    // A missing or broken report fails here, since parse throws on text that isn't JSON.
    const nlohmann::json scale = nlohmann::json::parse(ReadFileIfAny(Dir() + "/scaled.json"))["summary"]["scale"];
    EXPECT_EQ(scale["filter"], "lanczos");
    EXPECT_EQ(scale["rec_width"], 640);
    EXPECT_EQ(scale["rec_height"], 360);
    // Only checked for being non-empty, so that the test doesn't depend on which libswscale is
    // installed.
    EXPECT_FALSE(scale["libswscale"].get<std::string>().empty());
    // The original stands on both sides, so the sizes are equal. The two runs differ only in -Z,
    // put in front of the same words, and must print the same lines.
    const std::vector<std::string> same = {"-a", "0", "-b", "-1", "-s", "org_yuv420p.y4m", "-r", "org_yuv420p.y4m"};
    std::vector<std::string> scaled = same;
    scaled.insert(scaled.begin(), {"-Z", "bicubic"});
    EXPECT_EQ(Seqmeter(scaled).out, Seqmeter(same).out);
}

TEST_F(Scaled, RefusalsSayWhy)
{
    struct Case {
        std::vector<std::string> words;
        std::string err;
    };
    const Case cases[] = {
        {{"-Z", "lanczos3", "-s", "org_yuv420p.y4m", "-r", "rec_yuv420p_640x360.y4m"},
         "Error: Unsupported scale filter lanczos3 (lanczos, bicubic, bilinear, spline or neighbor)\n"},
        {{"-Z", "lanczos", "-g", "640x360", "-s", "org_yuv420p.y4m", "-r", "rec_yuv420p_640x360.yuv"},
         "Error: Option -g needs -f: a raw reconstruction's size takes -f's pixel format\n"},
        {{"-Z", "lanczos", "-g", "640", "-f", "1920x1080", "-s", "org_yuv420p.y4m", "-r", "rec_yuv420p_640x360.yuv"},
         "Error: Unsupported reconstruction size 640 (WIDTHxHEIGHT)\n"},
        // Without -Z another size stays refused.
        {{"-s", "org_yuv420p.y4m", "-r", "rec_yuv420p_640x360.y4m"},
         "Error: Files org_yuv420p.y4m and rec_yuv420p_640x360.y4m have different frame formats (1920x1080:yuv420p "
         "and 640x360:yuv420p)\n"},
    };
    for (const Case& c : cases) {
        // Every case asks for the whole range of frames, so the refusal comes from the case's own
        // words.
        std::vector<std::string> words = {"-a", "0", "-b", "-1"};
        words.insert(words.end(), c.words.begin(), c.words.end());
        const RunOutput run = Seqmeter(words);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.status, 255);
        // Empty output shows that the refusal came before any value line was printed.
        EXPECT_EQ(run.out, "");
    }
    // This case stands apart from the table because it needs a standard input. The stream is the
    // same .y4m that other tests give by name, so what is refused is the dash and not the content.
    RunLimits fromFile;
    fromFile.stdinPath = Dir() + "/org_yuv420p.y4m";
    const RunOutput piped = RunSeqmeter(
        Dir(), {"-Z", "lanczos", "-a", "0", "-b", "-1", "-s", "-", "-r", "rec_yuv420p_640x360.y4m"}, fromFile);
    EXPECT_EQ(piped.err, "Error: Option -Z scales to the original's size, which - tells only by its first frame: "
                         "give the original as a .y4m or .yuv file, or -f\n");
}

#else

// A build without FFmpeg's libraries has no scaler: -Z is refused, saying so.
TEST(Scaled, ABuildWithoutDecodingRefusesScaling)
{
    TempDir dir;
    // One whole yuv420p frame each: 16 * 16 * 3 / 2 = 384 bytes here and 8 * 8 * 3 / 2 = 96 below.
    // With -a 0 -b 0 asking for just that frame, neither file is too short, and the error has to
    // be about scaling.
    WriteFile(dir.path + "/org.yuv", std::string(16 * 16 * 3 / 2, '\x40'));
    WriteFile(dir.path + "/rec.yuv", std::string(8 * 8 * 3 / 2, '\x40'));
    const RunOutput run = RunSeqmeter(dir.path, {"-Z", "lanczos", "-f", "16x16", "-g", "8x8", "-a", "0", "-b", "0",
                                                 "-s", "org.yuv", "-r", "rec.yuv"});
    EXPECT_EQ(run.err, "Error: seqmeter was built without FFmpeg's libraries: it can't scale frames (-Z)\n");
    EXPECT_EQ(run.status, 255);
}

#endif  // the decoding module scales

}  // namespace
