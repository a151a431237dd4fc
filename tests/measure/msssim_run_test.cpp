// End-to-end runs with MS-SSIM (-m msssim): the columns of each layout, the
// values of a run against the pyramid run on the same planes, the report,
// and the refusals.
#include <gtest/gtest.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "measure/msssim_pyramid.h"
#include "run_harness.h"

namespace {

// Bytes of noise, the same for the same seed.
std::string Noise(size_t count, unsigned seed)
{
    // The standard fixes the output sequence of mt19937 for a seed, so the bytes are the same on
    // every platform.
    std::mt19937 random(seed);
    std::string bytes(count, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(random() & 0xff);
    return bytes;
}

// Each byte v becomes 255 - v, so 200 turns into 55, and a second call restores the original.
std::string Negative(const std::string& bytes)
{
    std::string negative = bytes;
    for (char& byte : negative)
        byte = static_cast<char>(255 - static_cast<unsigned char>(byte));
    return negative;
}

// 101376 bytes of Y and two chroma planes of 176x144, 25344 bytes each. Both constants must stay
// above the case table, which copies them during initialisation in order of definition.
const std::string kCif420 = Noise(352 * 288 * 3 / 2, 1);
const std::string kGray176 = Noise(176 * 176, 2);

// Each case gives a name, the arguments, the input files, the expected output and error text, and
// the exit status. In 4:2:0, 352x352 has chroma planes of exactly 176x176, so all four columns
// appear, while 352x288 has 176x144 and prints Y alone. Cases refused on their arguments list no
// input files, because the refusal has to come before a missing file could be noticed; the
// YUV4MPEG2 case needs a real file, as its size is only in the header.
const RunCase kMsssimCases[] = {
    {"identical planes: 1 in every column", {"-a", "0", "-b", "0", "-s", "o", "-r", "o", "-f", "352x352", "-m", "msssim"},
     {{"o", Noise(352 * 352 * 3 / 2, 3)}}, "1.000000 1.000000 1.000000 1.000000\n", "", 0},
    {"gray: one column", {"-a", "0", "-b", "0", "-s", "o", "-r", "o", "-f", "176x176:gray", "-m", "msssim"},
     {{"o", kGray176}}, "1.000000\n", "", 0},
    {"noise against its negative: 0", {"-a", "0", "-b", "0", "-s", "o", "-r", "r", "-f", "176x176:gray", "-m", "msssim"},
     {{"o", kGray176}, {"r", Negative(kGray176)}}, "0.000000\n", "", 0},
    {"CIF: chroma below 176, so Y alone, after PSNR's four columns",
     {"-a", "0", "-b", "0", "-s", "o", "-r", "o", "-f", "352x288", "-m", "psnr,msssim"}, {{"o", kCif420}},
     "98.130804 98.130804 98.130804 98.130804 1.000000\n", "", 0},
    {"in the order given", {"-a", "0", "-b", "0", "-s", "o", "-r", "o", "-f", "352x288", "-m", "msssim,ssim"},
     {{"o", kCif420}}, "1.000000 1.000000 1.000000 1.000000 1.000000\n", "", 0},
    {"16-bit identical", {"-a", "0", "-b", "0", "-s", "o", "-r", "o", "-f", "176x180:gray16le", "-m", "msssim"},
     {{"o", Noise(2 * 176 * 180, 4)}}, "1.000000\n", "", 0},

    // Refused before any file is opened or created.
    {"a luma plane below 176, with -f",
     {"-a", "0", "-b", "0", "-s", "o", "-r", "r", "-o", "out.txt", "-f", "160x120", "-m", "msssim"}, {}, "",
     "Error: Unsupported frame format 160x120 for msssim: MS-SSIM needs a Y plane of at least 176x176 samples, and "
     "160x120:yuv420p has a Y plane of 160x120\n",
     255},
    {"one side below 176", {"-a", "0", "-b", "0", "-s", "o", "-r", "r", "-f", "176x175:gray", "-m", "psnr,msssim"}, {},
     "",
     "Error: Unsupported frame format 176x175:gray for msssim: MS-SSIM needs a Y plane of at least 176x176 samples, "
     "and 176x175:gray has a Y plane of 176x175\n",
     255},
    {"no frame format", {"-a", "0", "-b", "0", "-s", "o", "-r", "r", "-o", "out.txt", "-m", "msssim"}, {}, "",
     "Error: Metric msssim needs a frame format: give -f WIDTHxHEIGHT[:PIXFMT] or a .y4m file\n", 255},
    {"named twice", {"-a", "0", "-b", "0", "-s", "o", "-r", "r", "-m", "msssim,psnr,msssim"}, {}, "",
     "Error: Unsupported metrics msssim,psnr,msssim: msssim is named twice\n", 255},
    {"the first named is told first", {"-a", "0", "-b", "0", "-s", "o", "-r", "r", "-f", "4x4", "-m", "msssim,ssim"}, {},
     "",
     "Error: Unsupported frame format 4x4 for msssim: MS-SSIM needs a Y plane of at least 176x176 samples, and "
     "4x4:yuv420p has a Y plane of 4x4\n",
     255},
    // A YUV4MPEG2 header is read at the first frame.
    {"a YUV4MPEG2 luma plane below 176", {"-a", "0", "-b", "0", "-s", "o.y4m", "-r", "o.y4m", "-m", "ssim,msssim"},
     {{"o.y4m", "YUV4MPEG2 W176 H144 C420jpeg\nFRAME\n" + Flat(176 * 144 * 3 / 2, 9)}}, "",
     "Error: Can't measure the MS-SSIM of file o.y4m: MS-SSIM needs a Y plane of at least 176x176 samples, and "
     "176x144:yuv420p has a Y plane of 176x144\n",
     255},
};

TEST(Msssim, CasesPrintExactlyTheirBytes)
{
    for (const RunCase& c : kMsssimCases)
        ExpectRunAtEveryThreadCount(c);
}

// The plane at offset of a frame's bytes, as doubles, through the pyramid.
double PlaneMsssim(const std::string& org, const std::string& rec, size_t offset, int64_t width, int64_t height)
{
    // The constants are for a peak of 255 and each sample is one byte, so this serves 8-bit planes
    // only.
    MsssimPyramid pyramid;
    pyramid.Start(width, height, MsssimConstantsFor(255), BestMsssimVariant());
    std::vector<double> orgRow(static_cast<size_t>(width));
    std::vector<double> recRow(static_cast<size_t>(width));
    for (int64_t i = 0; i < height; ++i) {
        for (int64_t j = 0; j < width; ++j) {
            // Planes follow each other without padding. In a 400x360 4:2:0 frame U starts at
            // 144000 and V at 144000 + 36000 = 180000.
            const size_t at = offset + static_cast<size_t>(i * width + j);
            // Through unsigned char, because where plain char is signed a sample of 200 would
            // become -56.
            orgRow[static_cast<size_t>(j)] = static_cast<unsigned char>(org[at]);
            recRow[static_cast<size_t>(j)] = static_cast<unsigned char>(rec[at]);
        }
        pyramid.PushRow(orgRow.data(), recRow.data());
    }
    return pyramid.Finish();
}

std::string Printed(double value)
{
    // "%f" gives six decimals, the form in which the run prints its columns. A value in [0, 1]
    // takes eight characters.
    char text[64];
    std::snprintf(text, sizeof text, "%f", value);
    return text;
}

// A smooth picture and a noisy copy, so that every plane's value is well
// inside (0, 1).
std::string Picture(int64_t width, int64_t height, unsigned seed, int noise)
{
    // With a noise of 0 the generator is not drawn from, so the seed has no effect on the clean
    // picture.
    std::mt19937 random(seed);
    std::string frame;
    // Y, U and V of a 4:2:0 frame. The halves round down, so width and height must be even to give
    // the planes their proper size.
    const int64_t planes[3][2] = {{width, height}, {width / 2, height / 2}, {width / 2, height / 2}};
    for (const auto& plane : planes) {
        for (int64_t i = 0; i < plane[1]; ++i) {
            for (int64_t j = 0; j < plane[0]; ++j) {
                // The wave stays within 68 to 188. A noise of 40 adds random() % 80 - 40, from -40
                // to 39, so samples lie in 28 to 227 and are not clipped.
                const int value = 128 + static_cast<int>(60 * std::sin(0.04 * static_cast<double>(i * 3 + j * 2))) +
                                  (noise > 0 ? static_cast<int>(random() % static_cast<unsigned>(2 * noise)) - noise : 0);
                frame += static_cast<char>(value < 0 ? 0 : value > 255 ? 255 : value);
            }
        }
    }
    return frame;
}

TEST(Msssim, ColumnsAreThePlanesValuesAndTheirWeightedMean)
{
    // The chroma planes are 200x180, large enough for MS-SSIM, so the run prints all four columns.
    const std::string org = Picture(400, 360, 5, 0);
    const std::string rec = Picture(400, 360, 6, 40);
    TempDir dir;
    WriteFiles(dir.path, {{"o", org}, {"r", rec}});
    const RunOutput output =
        RunSeqmeter(dir.path, {"-a", "0", "-b", "0", "-s", "o", "-r", "r", "-f", "400x360", "-m", "msssim", "-j", "r.json"});
    // Stops here on failure, since the checks below read a report that might not have been
    // written.
    ASSERT_EQ(output.status, 0) << output.err;
    const double y = PlaneMsssim(org, rec, 0, 400, 360);
    const double u = PlaneMsssim(org, rec, 400 * 360, 200, 180);
    const double v = PlaneMsssim(org, rec, 400 * 360 + 200 * 180, 200, 180);
    // Each plane weighs as many samples as it has: 400 * 360 = 144000 for Y and 200 * 180 = 36000
    // for each chroma plane, so Y counts for two thirds. The report's value is compared exactly
    // below, so regrouping this expression could change the last bit and fail the test.
    const double all = (y * 144000.0 + u * 36000.0 + v * 36000.0) / 216000.0;
    EXPECT_EQ(output.out, Printed(y) + " " + Printed(u) + " " + Printed(v) + " " + Printed(all) + "\n");
    // A value close to 0 or 1 would say little about whether the planes were read from the right
    // places.
    EXPECT_GT(y, 0.3);
    EXPECT_LT(y, 0.99);
    const nlohmann::json report = nlohmann::json::parse(ReadFile(dir.path + "/r.json"));
    EXPECT_EQ(report["metrics"], nlohmann::json::parse(R"(["msssim"])"));
    // The report must carry the full double, not the six decimals of the printed columns, for
    // these comparisons to hold.
    EXPECT_EQ(report["frames"][0]["msssim"]["y"].get<double>(), y);
    EXPECT_EQ(report["frames"][0]["msssim"]["all"].get<double>(), all);
    // With a single frame, the mean and the minimum are both that frame's own value.
    EXPECT_EQ(report["summary"]["msssim"]["mean"]["u"].get<double>(), u);
    EXPECT_EQ(report["summary"]["msssim"]["min"]["v"].get<double>(), v);
    EXPECT_FALSE(report["frames"][0].contains("ssim"));
}

TEST(Msssim, LumaAloneInTheReport)
{
    TempDir dir;
    // Frame 0 is identical in both files, and frame 1 is noise against its negative, so the values
    // are exactly 1 and 0.
    WriteFiles(dir.path, {{"o", kCif420 + kCif420}, {"r", kCif420 + Negative(kCif420)}});
    const RunOutput output = RunSeqmeter(
        dir.path, {"-a", "0", "-b", "1", "-s", "o", "-r", "r", "-f", "352x288", "-m", "psnr,msssim", "-j", "r.json"});
    ASSERT_EQ(output.status, 0) << output.err;
    const nlohmann::json report = nlohmann::json::parse(ReadFile(dir.path + "/r.json"));
    // Comparing the whole object also proves that u, v and all are absent, not merely that y is
    // right.
    EXPECT_EQ(report["frames"][0]["msssim"], nlohmann::json::parse(R"({"y":1.0})"));
    EXPECT_EQ(report["frames"][1]["msssim"], nlohmann::json::parse(R"({"y":0.0})"));
    EXPECT_EQ(report["summary"]["msssim"],
              nlohmann::json::parse(R"({"mean":{"y":0.5},"mean_db":{"y":50},"min":{"y":0.0},"max":{"y":1.0}})"));
    // The size limit belongs to MS-SSIM alone: PSNR keeps its four entries for the same frame.
    EXPECT_EQ(report["frames"][0]["psnr"].size(), 4u);
}

}  // namespace
