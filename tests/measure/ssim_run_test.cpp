// End-to-end runs with SSIM (-m): known answers worked out by hand, FFmpeg's
// values for the committed example, and the refusals.
#include <gtest/gtest.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "run_harness.h"

namespace {

// A 17x9 gray plane of 100s whose reconstruction is 110 in columns 12-15 of
// rows 0-7, and 0 in column 16 and row 8, which no 4x4 block reaches. Its
// blocks are 4 x 2, so it has 3 x 1 windows: two identical (1 each) and one
// over columns 8-15 where b is half 100 and half 110: s1 = 6400, s2 = 6720,
// ss = 1347200, s12 = 672000, so vars = 102400 and covar = 0, and
// (2 s1 s2 + c1) c2 / ((s1^2 + s2^2 + c1)(vars + c2)) = 0.696537 with
// c1 = 416.16, c2 = 235962.72. The plane's SSIM is (2 + 0.696537) / 3.
std::string OddPlaneReconstruction()
{
    std::string plane = Flat(17 * 9, 100);
    for (int row = 0; row < 9; ++row) {
        for (int column = 0; column < 17; ++column) {
            char& sample = plane[static_cast<size_t>(row * 17 + column)];
            if (row == 8 || column == 16)
                sample = 0;
            else if (column >= 12)
                sample = 110;
        }
    }
    return plane;
}

// Constant planes, A in the original and B in the reconstruction: vars and
// covar are 0, and each window is (8192 A B + c1) / (4096 (A^2 + B^2) + c1).
const RunCase kSsimCases[] = {
    {"identical planes", {"-a", "0", "-b", "0", "-s", "o", "-r", "o", "-f", "16x16", "-m", "ssim"},
     {{"o", Flat(384, 77)}}, "1.000000 1.000000 1.000000 1.000000\n", "", 0},
    {"constant planes, 100 against 110", {"-a", "0", "-b", "0", "-s", "o", "-r", "r", "-f", "8x8:gray", "-m", "ssim"},
     {{"o", Flat(64, 100)}, {"r", Flat(64, 110)}}, "0.995475\n", "", 0},
    {"10-bit constant planes, 512 against 520, c1 from a peak of 1023",
     {"-a", "0", "-b", "0", "-s", "o", "-r", "r", "-f", "8x8:gray10le", "-m", "ssim"},
     {{"o", Flat16(64, 512)}, {"r", Flat16(64, 520)}}, "0.999880\n", "", 0},
    {"the widest plane, 65536 16-bit samples: one band fills the buffer",
     {"-a", "0", "-b", "0", "-s", "o", "-r", "r", "-f", "65536x8:gray16le", "-m", "ssim"},
     {{"o", Flat16(65536 * 8, 1000)}, {"r", Flat16(65536 * 8, 1100)}}, "0.995489\n", "", 0},
    {"17x9 has 3 x 1 windows; samples outside every block do not count",
     {"-a", "0", "-b", "0", "-s", "o", "-r", "r", "-f", "17x9:gray", "-m", "ssim,psnr"},
     {{"o", Flat(153, 100)}, {"r", OddPlaneReconstruction()}}, "0.898846 15.943081\n", "", 0},
    {"-m psnr prints what no -m prints", {"-a", "0", "-b", "0", "-s", "o", "-r", "r", "-m", "psnr"},
     {{"o", Flat(4, 1)}, {"r", Flat(4, 2)}}, kOffByOne, "", 0},
    {"the example pair, as FFmpeg's ssim filter prints it with -cpuflags 0",
     {"-a", "0", "-b", "2", "-s", "org.y4m", "-r", "rec.y4m", "-m", "psnr,ssim"},
     {{"org.y4m", ExampleFile("org.y4m")}, {"rec.y4m", ExampleFile("rec.y4m")}},
     "38.417017 35.928344 35.415989 37.294665 0.978671 0.966611 0.975907 0.976200\n"
     "36.786847 34.410772 33.440141 35.597957 0.970838 0.962787 0.972025 0.969694\n"
     "36.511950 34.266281 33.344515 35.399987 0.969119 0.961855 0.972495 0.968471\n",
     "", 0},

    // Refused before any file is opened or created.
    {"ssim without a frame format", {"-a", "0", "-b", "0", "-s", "o", "-r", "r", "-o", "out.txt", "-m", "ssim"}, {}, "",
     "Error: Metric ssim needs a frame format: give -f WIDTHxHEIGHT[:PIXFMT] or a .y4m file\n", 255},
    {"a metric named twice", {"-a", "0", "-b", "0", "-s", "o", "-r", "r", "-o", "out.txt", "-m", "ssim,ssim"}, {}, "",
     "Error: Unsupported metrics ssim,ssim: ssim is named twice\n", 255},
    {"an unknown metric", {"-a", "0", "-b", "0", "-s", "o", "-r", "r", "-o", "out.txt", "-m", "psnr,vmaff"}, {}, "",
     "Error: Unsupported metrics psnr,vmaff: unknown metric \"vmaff\" (psnr, ssim, msssim, vmaf, vmaf_neg, psnr_hvs, ciede2000, cambi, ctc, or a comma list such as psnr,ssim)\n",
     255},
    {"an empty list", {"-a", "0", "-b", "0", "-s", "o", "-r", "r", "-o", "out.txt", "-m", ""}, {}, "",
     "Error: Unsupported metrics : unknown metric \"\" (psnr, ssim, msssim, vmaf, vmaf_neg, psnr_hvs, ciede2000, cambi, ctc, or a comma list such as psnr,ssim)\n", 255},
    {"a trailing comma", {"-a", "0", "-b", "0", "-s", "o", "-r", "r", "-o", "out.txt", "-m", "psnr,"}, {}, "",
     "Error: Unsupported metrics psnr,: unknown metric \"\" (psnr, ssim, msssim, vmaf, vmaf_neg, psnr_hvs, ciede2000, cambi, ctc, or a comma list such as psnr,ssim)\n", 255},
    {"chroma planes below 8x8", {"-a", "0", "-b", "0", "-s", "o", "-r", "r", "-o", "out.txt", "-f", "16x8", "-m", "ssim"},
     {}, "",
     "Error: Unsupported frame format 16x8 for ssim: SSIM needs planes of at least 8x8 samples, and 16x8:yuv420p has a "
     "plane of 8x4\n",
     255},
    {"planes wider than 65536", {"-a", "0", "-b", "0", "-s", "o", "-r", "r", "-f", "65540x8:gray", "-m", "ssim"}, {}, "",
     "Error: Unsupported frame format 65540x8:gray for ssim: SSIM measures planes up to 65536 samples wide, and "
     "65540x8:gray has a plane of 65540x8\n",
     255},
    {"planes below 8x8 from a header", {"-a", "0", "-b", "0", "-s", "o.y4m", "-r", "o.y4m", "-m", "ssim"},
     {{"o.y4m", "YUV4MPEG2 W8 H4 Cmono\nFRAME\n" + Flat(32, 0)}}, "",
     "Error: Can't measure the SSIM of file o.y4m: SSIM needs planes of at least 8x8 samples, and 8x4:gray has a plane "
     "of 8x4\n",
     255},
};

TEST(Ssim, CasesPrintExactlyTheirBytes)
{
    for (const RunCase& c : kSsimCases)
        ExpectRunAtEveryThreadCount(c);
}

TEST(Ssim, InTheReport)
{
    TempDir dir;
    WriteFiles(dir.path, {{"o", Flat(64, 100) + Flat(64, 100)}, {"r", Flat(64, 110) + Flat(64, 100)}});
    const RunOutput output =
        RunSeqmeter(dir.path, {"-a", "0", "-b", "1", "-s", "o", "-r", "r", "-f", "8x8:gray", "-m", "ssim", "-j", "r.json"});
    ASSERT_EQ(output.status, 0) << output.err;
    EXPECT_EQ(output.out, "0.995475\n1.000000\n");
    const nlohmann::json report = nlohmann::json::parse(ReadFile(dir.path + "/r.json"));
    EXPECT_EQ(report["metrics"], nlohmann::json::parse(R"(["ssim"])"));
    EXPECT_EQ(report["frames"][1]["ssim"]["y"], 1.0);
    const nlohmann::json& ssim = report["summary"]["ssim"];
    EXPECT_EQ(ssim["max"]["y"], 1.0);
    EXPECT_EQ(ssim["min"]["y"], report["frames"][0]["ssim"]["y"]);
    EXPECT_DOUBLE_EQ(ssim["mean"]["y"].get<double>(), (report["frames"][0]["ssim"]["y"].get<double>() + 1.0) / 2);
    EXPECT_TRUE(report["summary"]["psnr"].contains("global"));
}

// The definition written out plainly: every 8x8 window summed sample by
// sample, the values averaged over the plane.
double ModelPlaneSsim(const std::vector<unsigned>& a, const std::vector<unsigned>& b, int64_t width, int64_t height,
                      double peak)
{
    const double c1 = 0.01 * 0.01 * peak * peak * 64.0;
    const double c2 = 0.03 * 0.03 * peak * peak * 64.0 * 63.0;
    double total = 0;
    int64_t windows = 0;
    for (int64_t y = 0; y + 8 <= height / 4 * 4; y += 4) {
        for (int64_t x = 0; x + 8 <= width / 4 * 4; x += 4) {
            int64_t s1 = 0, s2 = 0, ss = 0, s12 = 0;
            for (int64_t row = y; row < y + 8; ++row) {
                for (int64_t column = x; column < x + 8; ++column) {
                    const auto i = static_cast<size_t>(row * width + column);
                    s1 += a[i];
                    s2 += b[i];
                    ss += int64_t{a[i]} * a[i] + int64_t{b[i]} * b[i];
                    s12 += int64_t{a[i]} * b[i];
                }
            }
            const double vars = static_cast<double>(64 * ss - s1 * s1 - s2 * s2);
            const double covar = static_cast<double>(64 * s12 - s1 * s2);
            total += (2.0 * static_cast<double>(s1 * s2) + c1) * (2 * covar + c2) /
                     ((static_cast<double>(s1 * s1 + s2 * s2) + c1) * (vars + c2));
            ++windows;
        }
    }
    return total / static_cast<double>(windows);
}

TEST(Ssim, PlanesReadInBandsMatchThePlainDefinition)
{
    // 1920x1080 10-bit 4:2:0: a luma band of four rows is 15 KiB, so 17 bands
    // share a read block and the last block holds fewer; the reconstruction
    // comes from a YUV4MPEG2 file.
    const int64_t widths[] = {1920, 960, 960};
    const int64_t heights[] = {1080, 540, 540};
    std::string org;
    std::string rec;
    std::string expected;
    uint32_t noise = 1;
    for (int plane = 0; plane < 3; ++plane) {
        std::vector<unsigned> a;
        std::vector<unsigned> b;
        for (int64_t i = 0; i < widths[plane] * heights[plane]; ++i) {
            noise = noise * 1664525u + 1013904223u;
            a.push_back(static_cast<unsigned>((i / 7 + i % 1920 + 100 * plane) % 1024));
            b.push_back((a.back() + (noise >> 28)) % 1024);
            org += Flat16(1, a.back());
            rec += Flat16(1, b.back());
        }
        char text[32];
        std::snprintf(text, sizeof text, "%f ", ModelPlaneSsim(a, b, widths[plane], heights[plane], 1023));
        expected += text;
    }
    TempDir dir;
    WriteFiles(dir.path, {{"o.yuv", org}, {"r.y4m", "YUV4MPEG2 W1920 H1080 C420p10\nFRAME\n" + rec}});
    const RunOutput output = RunSeqmeter(
        dir.path, {"-a", "0", "-b", "0", "-s", "o.yuv", "-r", "r.y4m", "-f", "1920x1080:yuv420p10le", "-m", "ssim"});
    ASSERT_EQ(output.status, 0) << output.err;
    EXPECT_EQ(output.out.substr(0, expected.size()), expected);
}

}  // namespace
