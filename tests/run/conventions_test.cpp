// The conventions of codec test conditions in seqmeter itself: PSNR's peak
// of deep samples (-p) and SSIM in decibels.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>

#include "run_harness.h"

namespace {

TEST(Peak, ScaledOrMaxAtEachDepth)
{
    // Worked by hand: every sample off by 1 is an MSE of 1, so the PSNR is
    // 20 log10(peak); identical frames floor the MSE at 1e-5, 50 dB more.
    const size_t samples = 16 * 16 * 3 / 2;
    const std::string off8 = Flat(samples, 100);
    const std::string off10 = Flat16(samples, 500);
    struct Case {
        const char* name;
        std::string format;
        std::string org;
        std::string rec;
        const char* peak;  // -p's value; null: not given
        const char* value;
    };
    const Case cases[] = {
        {"10-bit, max", "16x16:yuv420p10le", off10, Flat16(samples, 501), "max", "60.197513"},
        {"10-bit, not given", "16x16:yuv420p10le", off10, Flat16(samples, 501), nullptr, "60.197513"},
        {"10-bit, scaled", "16x16:yuv420p10le", off10, Flat16(samples, 501), "scaled", "60.172003"},
        {"10-bit identical, scaled", "16x16:yuv420p10le", off10, off10, "scaled", "110.172003"},
        {"12-bit, scaled: 4080", "16x16:yuv420p12le", Flat16(samples, 9), Flat16(samples, 10), "scaled", "72.213203"},
        {"16-bit, scaled: 65280", "16x16:yuv420p16le", Flat16(samples, 9), Flat16(samples, 10), "scaled", "96.295603"},
        {"8-bit, scaled is max", "16x16", off8, Flat(samples, 101), "scaled", "48.130804"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        WriteFiles(dir.path, {{"o.yuv", c.org}, {"r.yuv", c.rec}});
        std::vector<std::string> words = {"-a", "0", "-b", "0", "-f", c.format, "-s", "o.yuv", "-r", "r.yuv", "-j", "r.json"};
        if (c.peak != nullptr)
            words.insert(words.end(), {"-p", c.peak});
        const RunOutput run = RunSeqmeter(dir.path, words);
        ASSERT_EQ(run.status, 0) << run.err;
        const std::string v = c.value;
        EXPECT_EQ(run.out, v + " " + v + " " + v + " " + v + "\n");
        const nlohmann::json report = nlohmann::json::parse(ReadFile(dir.path + "/r.json"));
        // The report's settings name the peak only where -p is given.
        EXPECT_EQ(report["settings"].contains("peak"), c.peak != nullptr);
        if (c.peak != nullptr) {
            EXPECT_EQ(report["settings"]["peak"], c.peak);
        }
        char global[32];
        std::snprintf(global, sizeof global, "%f", report["summary"]["psnr"]["global"]["all"].get<double>());
        EXPECT_EQ(global, v) << "the global PSNR takes the same peak";
    }
    TempDir dir;
    WriteFiles(dir.path, {{"o.yuv", off8}, {"r.yuv", off8}});
    const RunOutput refused =
        RunSeqmeter(dir.path, {"-a", "0", "-b", "0", "-f", "16x16", "-s", "o.yuv", "-r", "r.yuv", "-p", "1020"});
    EXPECT_EQ(refused.err, "Error: Unsupported peak 1020 (max or scaled)\n");
    EXPECT_EQ(refused.status, 255);
}

TEST(SsimDecibels, TheMeanOfEachFramesDecibels)
{
    // Three frames of SSIM 1 (100 dB) and two others, whose mean in decibels
    // is not the decibels of their mean.
    TempDir dir;
    std::string org;
    std::string rec;
    for (int k = 0; k < 3; ++k) {
        std::string frame(64 * 64, '\0');
        for (size_t i = 0; i < frame.size(); ++i)
            frame[i] = static_cast<char>((i * 7 + i / 64 * 3) % 200);
        org += frame;
        if (k > 0)
            for (size_t i = 0; i < frame.size(); i += 3 + static_cast<size_t>(k))
                frame[i] = static_cast<char>(frame[i] + 20);
        rec += frame;
    }
    WriteFiles(dir.path, {{"o.yuv", org}, {"r.yuv", rec}});
    const RunOutput run =
        RunSeqmeter(dir.path, {"-a", "0", "-b", "2", "-f", "64x64:gray", "-m", "ssim", "-s", "o.yuv", "-r", "r.yuv", "-j", "r.json"});
    ASSERT_EQ(run.status, 0) << run.err;
    const nlohmann::json report = nlohmann::json::parse(ReadFile(dir.path + "/r.json"));
    double decibels = 0;
    for (const nlohmann::json& frame : report["frames"]) {
        const double x = frame["ssim"]["y"].get<double>();
        decibels += x >= 1 ? 100 : std::min(100.0, -10 * std::log10(1 - x));
    }
    const double mean = report["summary"]["ssim"]["mean"]["y"].get<double>();
    EXPECT_DOUBLE_EQ(report["summary"]["ssim"]["mean_db"]["y"].get<double>(), decibels / 3);
    EXPECT_GT(report["summary"]["ssim"]["mean_db"]["y"].get<double>(), -10 * std::log10(1 - mean) + 1);
}

}  // namespace
