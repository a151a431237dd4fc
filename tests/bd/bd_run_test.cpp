// seqmeter-bd end to end: every byte it prints for curves whose answers are
// worked out by hand, reports as points, refusals, the JSON and the chart,
// and SciPy's interpolant as a yardstick.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "bd/bd_fit.h"
#include "common/decimal.h"
#include "run_harness.h"

namespace {

// Runs seqmeter-bd with dir as its working folder, so the relative names in words, and the files
// that -j and -p write, are found under dir.path afterwards. Only the executable in the limits is
// changed; the other limits keep the harness's defaults.
RunOutput RunBd(const std::string& dir, const std::vector<std::string>& words)
{
    RunLimits limits;
    limits.executable = SeqmeterBdPath();
    return RunSeqmeter(dir, words, limits);
}

// Quality 10 log10(rate) + 10: a straight line of 10 dB a decade, on which
// 0.9 times the rate is 10 log10(0.9) = -0.457575 dB, and 0.5 dB more is
// 10^-0.05 = 0.891251 times the rate.
const std::string kAnchor = "# rate quality\n\n100 30\n1000 40\n10000 50\n100000 60\n";
// Rates so far apart that the cubic fit overshoots past any double, where
// the piecewise fits stay within the points.
const Files kCubicOverflows{{"a.txt", "1e-323 30\n1e300 31\n1e301 32\n1e302 60\n"},
                                                         {"b.txt", "1 30\n10 40\n100 50\n1000 60\n"}};
// Both curves run from quality 30 to 60, hence 100 %. The anchor's rates reach from 1e-323 to
// 1e302 and enclose the test's 1 to 1000, so the shared rates are the test's own.
const std::string kCubicOverflowsOverlap =
    "overlap: quality 30.0000 to 60.0000, 100.0 % of the anchor's range; rate 1.0000 to 1000.0000\n";
// The anchor's qualities at 0.9 times its rates, so the logarithms of the rates differ by
// log10(0.9) at any quality and both fits must give (0.9 - 1) * 100 = -10 %.
const std::string kRatesTimes09 = "90 30\n900 40\n9000 50\n90000 60\n";
// The anchor's rates with 0.5 dB added to each quality, which makes BD-PSNR exactly 0.5 at any
// shared rate.
const std::string kHalfDbMore = "100 30.5\n1000 40.5\n10000 50.5\n100000 60.5\n";

// The overlap takes the higher of the two lowest rates and the lower of the two highest: max(100,
// 90) = 100 and min(100000, 90000) = 90000. The qualities are the same in both curves, so the
// whole of the anchor's range is shared.
const std::string kTenPercentLess =
    "BD-rate (piecewise cubic): -10.0000 %\n"
    "BD-rate (cubic): -10.0000 %\n"
    "BD-PSNR (piecewise cubic): 0.4576 dB\n"
    "BD-PSNR (cubic): 0.4576 dB\n"
    "overlap: quality 30.0000 to 60.0000, 100.0 % of the anchor's range; rate 100.0000 to 90000.0000\n";
const std::string kHalfDbBetter =
    "BD-rate (piecewise cubic): -10.8749 %\n"
    "BD-rate (cubic): -10.8749 %\n"
    "BD-PSNR (piecewise cubic): 0.5000 dB\n"
    "BD-PSNR (cubic): 0.5000 dB\n"
    "overlap: quality 30.5000 to 60.0000, 98.3 % of the anchor's range; rate 100.0000 to 100000.0000\n";
// Besides a curve against itself, this is expected of reports whose chosen figure lies on the
// anchor's line, which proves that the right column and statistic were read.
const std::string kNoDifference =
    "BD-rate (piecewise cubic): 0.0000 %\n"
    "BD-rate (cubic): 0.0000 %\n"
    "BD-PSNR (piecewise cubic): 0.0000 dB\n"
    "BD-PSNR (cubic): 0.0000 dB\n"
    "overlap: quality 30.0000 to 60.0000, 100.0 % of the anchor's range; rate 100.0000 to 100000.0000\n";

// A report of one encode at rate: y 0.5 dB above the anchor's line, u and
// the global figures on it; all on it too.
std::string Report(double rate, bool planes = true)
{
    // The anchor's line at this rate: 100 gives 10 * 2 + 10 = 30 and 1000 gives 40, the same
    // points as in kAnchor.
    const double q = 10 * std::log10(rate) + 10;
    // V is raised by 0.5 dB along with Y, which the weighted columns rely on: a weighting of the
    // planes then lands between U and Y by an amount that tells the weights apart. Without planes
    // only "all" is there, as in the report of a whole-file run, and asking for u must fail.
    nlohmann::json mean = planes ? nlohmann::json{{"y", q + 0.5}, {"u", q}, {"v", q + 0.5}, {"all", q}}
                                 : nlohmann::json{{"all", q}};
    // Y is not raised here, unlike in the mean, so the default statistic gives kHalfDbBetter and
    // -s global gives kNoDifference. Were the two alike, a run that ignored -s would pass.
    nlohmann::json global = planes ? nlohmann::json{{"y", q}, {"u", q}, {"v", q}, {"all", q}} : nlohmann::json{{"all", q}};
    // The nesting is the path that the error messages spell out, such as summary.ssim.mean.y, with
    // the metric, the statistic and the column in that order.
    return nlohmann::json{{"summary", {{"frames", 3}, {"psnr", {{"mean", mean}, {"global", global}}}}}}.dump();
}

// The anchor lies at the top and the test's points file in t/, next to its reports. The points
// file names them without the folder, so a run finds them only if it looks from the points file's
// folder and not from its working folder.
Files ReportFiles(bool planes = true)
{
    Files files{{"a.txt", kAnchor},
                {"t/test.txt", "100 r100.json\n1000 r1000.json\n10000 r10000.json\n100000 r100000.json\n"}};
    // The text of the rate serves as both file name and number, so these four must stay in step
    // with the names listed in t/test.txt.
    for (const char* rate : {"100", "1000", "10000", "100000"})
        files[std::string("t/r") + rate + ".json"] = Report(std::atof(rate), planes);
    return files;
}

// The overflow cases follow from the logarithms. With anchor rates near 1e-323 and test rates of
// 100 to 100000 the mean difference is some 326 decades, and 10^326 lies beyond the largest
// double, about 1.8e308. In kCubicOverflows the anchor's rates are the huge ones for most of the
// quality range, so the piecewise ratio is nearly 0 and prints as -100 %.
TEST(Bd, CasesPrintExactlyTheirBytes)
{
    // The fields are the name, the arguments, the files to write first, the expected output, the
    // expected error text and the exit status. A refusal expects an empty output and status 255,
    // even where -M pchip,cubic could have given the piecewise figures: nothing may be printed
    // before all the figures asked for are known to be finite. In "rates apart" the shared
    // qualities are max(30, 35) to min(40, 45), 5 of the anchor's 10 dB, hence 50 %.
    const RunCase cases[] = {
        {"rates times 0.9", {"a.txt", "b.txt"}, {{"a.txt", kAnchor}, {"b.txt", kRatesTimes09}}, kTenPercentLess, "", 0},
        {"half a dB more", {"a.txt", "b.txt"}, {{"a.txt", kAnchor}, {"b.txt", kHalfDbMore}}, kHalfDbBetter, "", 0},
        {"points in any order", {"a.txt", "b.txt"},
         {{"a.txt", "10000 50\n100 30\n100000 60\n1000 40\n"}, {"b.txt", kRatesTimes09}}, kTenPercentLess, "", 0},
        {"a curve against itself", {"a.txt", "a.txt"}, {{"a.txt", kAnchor}}, kNoDifference, "", 0},
        {"three points: no cubic", {"a.txt", "b.txt"},
         {{"a.txt", "100 30\n1000 40\n10000 50\n"}, {"b.txt", "90 30\n900 40\n9000 50\n"}},
         "BD-rate (piecewise cubic): -10.0000 %\n"
         "BD-rate (cubic): n/a (fewer than 4 points)\n"
         "BD-PSNR (piecewise cubic): 0.4576 dB\n"
         "BD-PSNR (cubic): n/a (fewer than 4 points)\n"
         "overlap: quality 30.0000 to 50.0000, 100.0 % of the anchor's range; rate 100.0000 to 9000.0000\n",
         "", 0},
        // 2000 / (100 * 10^0.5) = 6.324555 times the rate at every quality both reach.
        {"rates apart", {"a.txt", "b.txt"}, {{"a.txt", "100 30\n1000 40\n"}, {"b.txt", "2000 35\n20000 45\n"}},
         "BD-rate (piecewise cubic): 532.4555 %\n"
         "BD-rate (cubic): n/a (fewer than 4 points)\n"
         "BD-PSNR (piecewise cubic): n/a (rates do not overlap)\n"
         "BD-PSNR (cubic): n/a (rates do not overlap)\n"
         "overlap: quality 35.0000 to 40.0000, 50.0 % of the anchor's range; rate n/a (rates do not overlap)\n",
         "", 0},
        // 0.05 a decade: 0.05 * 0.457575 / 10.
        {"ssim has no unit", {"-m", "ssim", "a.txt", "b.txt"},
         {{"a.txt", "100 0.80\n1000 0.85\n10000 0.90\n100000 0.95\n"},
          {"b.txt", "90 0.80\n900 0.85\n9000 0.90\n90000 0.95\n"}},
         "BD-rate (piecewise cubic): -10.0000 %\n"
         "BD-rate (cubic): -10.0000 %\n"
         "BD-SSIM (piecewise cubic): 0.002288\n"
         "BD-SSIM (cubic): 0.002288\n"
         "overlap: quality 0.8000 to 0.9500, 100.0 % of the anchor's range; rate 100.0000 to 90000.0000\n",
         "", 0},
        {"labels name files", {"a.txt=x264", "b.txt=my=label"}, {{"a.txt", kAnchor}, {"b.txt", kRatesTimes09}},
         kTenPercentLess, "", 0},

        // Reports as points, named from the points file's folder.
        {"report: y by default", {"a.txt", "t/test.txt"}, ReportFiles(), kHalfDbBetter, "", 0},
        {"report: -c u", {"-c", "u", "a.txt", "t/test.txt"}, ReportFiles(), kNoDifference, "", 0},
        {"report: -s global", {"-s", "global", "a.txt", "t/test.txt"}, ReportFiles(), kNoDifference, "", 0},
        {"report of a whole-file run: all", {"a.txt", "t/test.txt"}, ReportFiles(false), kNoDifference, "", 0},
        {"report without the metric", {"-m", "ssim", "a.txt", "t/test.txt"}, ReportFiles(), "",
         "Error: Report t/r100.json named in file t/test.txt line 1 has no summary.ssim.mean.y\n", 255},
        {"report without the column", {"-c", "u", "a.txt", "t/test.txt"}, ReportFiles(false), "",
         "Error: Report t/r100.json named in file t/test.txt line 1 has no summary.psnr.mean.u\n", 255},
        {"missing report", {"a.txt", "b.txt"}, {{"a.txt", kAnchor}, {"b.txt", "# one\n100 r.json\n"}}, "",
         "Error: Can't open report r.json named in file b.txt line 2\n", 255},
        {"report that is no JSON", {"a.txt", "b.txt"}, {{"a.txt", kAnchor}, {"b.txt", "100 r.json\n"}, {"r.json", "{"}},
         "", "Error: Report r.json named in file b.txt line 1 is not JSON\n", 255},

        // What editors and hands write.
        {"a rate with a plus sign", {"a.txt", "b.txt"},
         {{"a.txt", "+100 30\n+1000 40\n+1e4 50\n100000 +60\n"}, {"b.txt", kRatesTimes09}}, kTenPercentLess, "", 0},
        {"a byte-order mark and CR LF line ends", {"a.txt", "b.txt"},
         {{"a.txt", "\xEF\xBB\xBF# rate quality\r\n100 30\r\n1000 40\r\n10000 50\r\n100000 60\r\n"},
          {"b.txt", kRatesTimes09}},
         kTenPercentLess, "", 0},

        // Points that make no curve.
        {"three words", {"a.txt", "b.txt"}, {{"a.txt", kAnchor}, {"b.txt", "100 30\n1000 35 extra\n"}}, "",
         "Error: Bad line in file b.txt line 2: give RATE QUALITY or RATE REPORT\n", 255},
        {"a quality of nan", {"a.txt", "b.txt"}, {{"a.txt", kAnchor}, {"b.txt", "100 nan\n"}}, "",
         "Error: Quality nan in file b.txt line 1 is not a number\n", 255},
        {"a quality beyond any double", {"a.txt", "b.txt"}, {{"a.txt", kAnchor}, {"b.txt", "100 -1e309\n"}}, "",
         "Error: Quality -1e309 in file b.txt line 1 is not a number\n", 255},
        {"a rate of inf", {"a.txt", "b.txt"}, {{"a.txt", kAnchor}, {"b.txt", "inf 30\n"}}, "",
         "Error: Rate inf in file b.txt line 1 is not a number\n", 255},
        {"a rate beyond any double", {"a.txt", "b.txt"}, {{"a.txt", kAnchor}, {"b.txt", "1e309 30\n"}}, "",
         "Error: Rate 1e309 in file b.txt line 1 is not a number\n", 255},
        {"rates so far apart that BD-rate overflows", {"a.txt", "b.txt"},
         {{"a.txt", "4.9e-324 30\n1e-323 40\n1.5e-323 50\n2e-323 60\n"}, {"b.txt", kAnchor}}, "",
         "Error: BD-rate (piecewise cubic) of b.txt against a.txt is not a finite number: their rates or qualities "
         "lie too far apart\n",
         255},
        // Only the methods asked for must give numbers: here the cubic fit
        // alone overflows.
        {"-M pchip where only the cubic overflows", {"-M", "pchip", "a.txt", "b.txt"}, kCubicOverflows,
         "BD-rate (piecewise cubic): -100.0000 %\nBD-PSNR (piecewise cubic): 14.8568 dB\n" + kCubicOverflowsOverlap, "",
         0},
        {"-M aom where only the cubic overflows", {"-M", "aom", "a.txt", "b.txt"}, kCubicOverflows,
         "BD-rate (AOM): -100.0000 %\n" + kCubicOverflowsOverlap, "", 0},
        {"-M pchip,cubic where the cubic overflows", {"-M", "pchip,cubic", "a.txt", "b.txt"}, kCubicOverflows, "",
         "Error: BD-rate (cubic) of b.txt against a.txt is not a finite number: their rates or qualities lie too far "
         "apart\n",
         255},
        {"qualities near the largest double", {"a.txt", "b.txt"},
         {{"a.txt", "100 1e308\n1000 1.5e308\n10000 1.7e308\n100000 1.79e308\n"},
          {"b.txt", "100 -1e308\n1000 1.2e308\n10000 1.6e308\n100000 1.75e308\n"}},
         "",
         "Error: BD-rate (piecewise cubic) of b.txt against a.txt is not a finite number: their rates or qualities "
         "lie too far apart\n",
         255},
        {"a quality range of 300 digits is told whole", {"a.txt", "b.txt"},
         {{"a.txt", "100 1e300\n1000 2e300\n"}, {"b.txt", "100 3e300\n1000 4e300\n"}}, "",
         "Error: The quality of a.txt (" + FixedText(1e300, 4) + " to " + FixedText(2e300, 4) + ") and of b.txt (" +
             FixedText(3e300, 4) + " to " + FixedText(4e300, 4) + ") do not overlap\n",
         255},
        {"rate of 0", {"a.txt", "b.txt"}, {{"a.txt", kAnchor}, {"b.txt", "100 30\n0 40\n"}}, "",
         "Error: Bad rate 0 in file b.txt line 2: a rate is a decimal number above 0\n", 255},
        {"rate that is no number", {"a.txt", "b.txt"}, {{"a.txt", kAnchor}, {"b.txt", "1e3x 30\n"}}, "",
         "Error: Bad rate 1e3x in file b.txt line 1: a rate is a decimal number above 0\n", 255},
        {"negative rate", {"a.txt", "b.txt"}, {{"a.txt", kAnchor}, {"b.txt", "-5 30\n"}}, "",
         "Error: Bad rate -5 in file b.txt line 1: a rate is a decimal number above 0\n", 255},
        {"no quality", {"a.txt", "b.txt"}, {{"a.txt", kAnchor}, {"b.txt", "100\n"}}, "",
         "Error: No quality in file b.txt line 1: give RATE QUALITY or RATE REPORT\n", 255},
        {"quality falls", {"a.txt", "b.txt"}, {{"a.txt", kAnchor}, {"b.txt", "100 30\n1000 29\n"}}, "",
         "Error: Quality does not rise with rate in file b.txt line 2 (its rate is above that of line 1, its quality "
         "is not)\n",
         255},
        {"one rate twice", {"a.txt", "b.txt"}, {{"a.txt", kAnchor}, {"b.txt", "100 30\n100 31\n"}}, "",
         "Error: Two encodes of one rate in b.txt lines 1 and 2\n", 255},
        {"one point", {"a.txt", "b.txt"}, {{"a.txt", kAnchor}, {"b.txt", "# only\n100 30\n"}}, "",
         "Error: File b.txt holds fewer than 2 points\n", 255},
        {"qualities touch", {"a.txt", "b.txt"}, {{"a.txt", kAnchor}, {"b.txt", "100 60\n1000 70\n"}}, "",
         "Error: The quality of a.txt (30.0000 to 60.0000) and of b.txt (60.0000 to 70.0000) do not overlap\n", 255},
        {"missing file", {"a.txt", "b.txt"}, {{"a.txt", kAnchor}}, "", "Error: Can't open file b.txt\n", 255},

        // The command line.
        {"one file", {"a.txt"}, {{"a.txt", kAnchor}}, "",
         "Usage: seqmeter-bd [-m psnr|ssim|msssim] [-c y|u|v|all|yuv611|yuv] [-W WEIGHTS] [-s mean|global|min|max]\n"
         "                   [-M METHODS] [-u db] [-j OUT] [-p CHART] [-x LABEL] ANCHOR TEST\n"
         "   ANCHOR, TEST: one encode a line, RATE QUALITY or RATE REPORT (a seqmeter -j report),\n"
         "                 FILE=LABEL names the curve in the chart\n",
         255},
        {"unknown option", {"-q", "a.txt", "a.txt"}, {{"a.txt", kAnchor}}, "", "Error: Unknown option -q\n", 255},
        {"option without a value", {"a.txt", "a.txt", "-j"}, {{"a.txt", kAnchor}}, "",
         "Error: Option -j needs a value\n", 255},
        {"unknown metric", {"-m", "vmoof", "a.txt", "a.txt"}, {{"a.txt", kAnchor}}, "",
         "Error: Unsupported metric vmoof (psnr, ssim, msssim, vmaf, vmaf_neg, psnr_hvs or ciede2000)\n", 255},
        {"a metric that falls as quality rises", {"-m", "cambi", "a.txt", "a.txt"}, {{"a.txt", kAnchor}}, "",
         "Error: Metric cambi falls as quality rises: BD-rate takes a quality that rises with the rate\n", 255},
        {"unknown column", {"-c", "Y", "a.txt", "a.txt"}, {{"a.txt", kAnchor}}, "",
         "Error: Unsupported column Y (y, u, v, all or yuv611)\n", 255},
        {"global SSIM", {"-m", "ssim", "-s", "global", "a.txt", "a.txt"}, {{"a.txt", kAnchor}}, "",
         "Error: Statistic global is only kept for psnr\n", 255},
        {"a chart of no known format, before any file is read", {"-p", "rd.jpg", "a.txt", "b.txt"}, {}, "",
         "Error: Unsupported chart name rd.jpg (a name ending in .png, .svg or .pdf)\n", 255},
        {"a chart without an extension", {"-p", "rd", "a.txt", "b.txt"}, {}, "",
         "Error: Unsupported chart name rd (a name ending in .png, .svg or .pdf)\n", 255},
    };
    RunLimits limits;
    limits.executable = SeqmeterBdPath();
    for (const RunCase& c : cases) {
        // A new folder for each case keeps the files of an earlier one from being found. "Missing
        // file" needs this, since nearly all the cases before it write a b.txt.
        TempDir dir;
        ExpectRun(dir.path, c, limits);
    }
}

// The first pair of curves has figures that cannot be given, the second has them all. Together
// they check that a figure which is n/a in the text is still present as a key's null value, and
// that the numbers carry more digits than the text.
TEST(Bd, JsonHoldsTheFiguresAndNullWhereTheTextSaysNa)
{
    TempDir dir;
    // a.txt and b.txt are the curves of the "rates apart" case: two points each, and no rate in
    // common.
    WriteFiles(dir.path, {{"a.txt", "100 30\n1000 40\n"}, {"b.txt", "2000 35\n20000 45\n"},
                          {"c.txt", kAnchor}, {"d.txt", kRatesTimes09}});
    ASSERT_EQ(RunBd(dir.path, {"-j", "apart.json", "a.txt", "b.txt"}).status, 0);
    const nlohmann::json apart = nlohmann::json::parse(ReadFile(dir.path + "/apart.json"));
    // 2000 / (100 * 10^0.5) = 6.32455532, less 1 and times 100. The tolerance is finer than the
    // four decimals of the text, so a figure rounded for printing would fail here.
    EXPECT_NEAR(apart["bd_rate"]["pchip"].get<double>(), 532.455532, 1e-6);
    // Null because two points are too few for a cubic, though the qualities do overlap.
    EXPECT_TRUE(apart["bd_rate"]["cubic"].is_null());
    // Null for another reason: the rates end at 1000 in one curve and start at 2000 in the other,
    // so there is no range to average the quality over.
    EXPECT_TRUE(apart["bd_quality"]["pchip"].is_null());
    EXPECT_TRUE(apart["bd_quality"]["cubic"].is_null());
    EXPECT_EQ(apart["overlap"]["quality"], nlohmann::json::parse("[35.0, 40.0]"));
    // A range that does not exist is a single null, not a pair of nulls.
    EXPECT_TRUE(apart["overlap"]["rate"].is_null());

    // Here -j comes after the files, so options must be taken in any position. The text output has
    // to be the same as without -j.
    const RunOutput output = RunBd(dir.path, {"c.txt", "d.txt", "-j", "line.json"});
    EXPECT_EQ(output.out, kTenPercentLess);
    const nlohmann::json line = nlohmann::json::parse(ReadFile(dir.path + "/line.json"));
    for (const char* fit : {"pchip", "cubic"}) {
        EXPECT_NEAR(line["bd_rate"][fit].get<double>(), -10.0, 1e-9) << fit;
        // At equal rate the test lies 10 log10(1 / 0.9) = 0.457575 dB above the anchor, the same
        // figure that the text rounds to 0.4576.
        EXPECT_NEAR(line["bd_quality"][fit].get<double>(), -10 * std::log10(0.9), 1e-9) << fit;
    }
    // This compares the numbers exactly, with no tolerance: the limits must be the points' own
    // rates, and a limit taken to its logarithm and back could miss by a rounding.
    EXPECT_EQ(line["overlap"]["rate"], nlohmann::json::parse("[100.0, 90000.0]"));
}

TEST(Bd, ChartShowsBothCurvesByTheirLabels)
{
    TempDir dir;
    WriteFiles(dir.path, {{"a.txt", kAnchor}, {"b.txt", kRatesTimes09}});
    // A label cannot reach gnuplot's commands: quotes become apostrophes.
    const RunOutput output = RunBd(dir.path, {"-p", "rd.svg", "a.txt=x264 \"slow\" `id`", "b.txt"});
    ASSERT_EQ(output.status, 0) << output.err;
    // Asking for a chart must leave the printed figures as they are.
    EXPECT_EQ(output.out, kTenPercentLess);
    const std::string svg = ReadFile(dir.path + "/rd.svg");
    EXPECT_NE(svg.find("<svg"), std::string::npos);
    // Only the double quotes are replaced. The backticks stay as they were typed, which shows that
    // they were drawn and not run.
    EXPECT_NE(svg.find("x264 'slow' `id`"), std::string::npos);
    // The second file was given no label, so its name stands in for one. The angle brackets
    // require the name to be the whole text of its element, not a part of some longer text.
    EXPECT_NE(svg.find(">b.txt<"), std::string::npos);
    EXPECT_NE(svg.find("PSNR (dB)"), std::string::npos);
    // The weighted column names its weights on the quality axis.
    ASSERT_EQ(RunBd(dir.path, {"-c", "yuv611", "-p", "611.svg", "a.txt", "b.txt"}).status, 0);
    EXPECT_NE(ReadFile(dir.path + "/611.svg").find("PSNR YUV 6:1:1 (dB)"), std::string::npos);

    // The title gives the figures, the rate axis its unit.
    EXPECT_NE(svg.find("BD-rate -10.00 %, BD-PSNR 0.458 dB (piecewise cubic)"), std::string::npos);
    // This is the axis text used when no -x is given.
    EXPECT_NE(svg.find("rate (kbit/s)"), std::string::npos);
    EXPECT_NE(svg.find("quality both curves reach"), std::string::npos);

    // Each format by its name, in any case.
    for (const auto& [name, magic] : std::vector<std::pair<std::string, std::string>>{
             {"rd.png", "\x89PNG\r\n\x1a\n"}, {"RD.PNG", "\x89PNG\r\n\x1a\n"}, {"rd.pdf", "%PDF"}}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(RunBd(dir.path, {"-p", name, "a.txt", "b.txt"}).status, 0);
        // Only the first bytes are compared, since the rest depends on what draws the chart. They
        // tell the formats apart by content, so a file of the wrong format under the right name
        // fails.
        EXPECT_EQ(ReadFile(dir.path + "/" + name).substr(0, magic.size()), magic);
    }
}

// The conditions' versions weigh PSNR YUV otherwise: -W's weights, or a
// column named by its own, give exactly the weighted planes' curve.
TEST(Bd, PsnrYuvTakesTheWeightsOfTheConditionsVersion)
{
    TempDir dir;
    WriteFiles(dir.path, ReportFiles());
    // The reports' Y and V lie 0.5 dB above U: weighed Y:U:V, 0.5 (Y + V) / (Y + U + V) above.
    const auto weighed = [&](double y, double u, double v) {
        // For 6:1:1 the curve lies 0.5 * 7 / 8 = 0.4375 dB above the anchor, so the first point is
        // 100 30.4375; for 14:1:1 it is 0.46875, for 4:1:1 0.416667 and for 23:1:1 0.48. Twelve
        // decimals keep the rounding of the points far below the four that are printed.
        std::string points;
        for (const double rate : {100.0, 1000.0, 10000.0, 100000.0})
            points += FixedText(rate, 0) + " " + FixedText(10 * std::log10(rate) + 10 + 0.5 * (y + v) / (y + u + v), 12) + "\n";
        WriteFile(dir.path + "/weighed.txt", points);
        // The expected text comes from the program itself, given plain qualities and no options,
        // so this test depends on the cases above for the figures and checks only the weighting.
        return RunBd(dir.path, {"a.txt", "weighed.txt"}).out;
    };
    // The words select the weights; y, u and v are the same weights as numbers, for the curve
    // worked out by weighed.
    struct Case {
        std::vector<std::string> words;
        double y, u, v;
    };
    for (const Case& each : {Case{{"-c", "yuv"}, 6, 1, 1}, Case{{"-c", "yuv611"}, 6, 1, 1},
                             Case{{"-W", "awcy", "-c", "yuv"}, 6, 1, 1}, Case{{"-W", "avm", "-c", "yuv"}, 14, 1, 1},
                             Case{{"-c", "yuv14_1_1"}, 14, 1, 1}, Case{{"-W", "4:1:1", "-c", "yuv"}, 4, 1, 1},
                             Case{{"-c", "yuv411"}, 4, 1, 1}, Case{{"-W", "23:1:1", "-c", "yuv"}, 23, 1, 1}}) {
        std::vector<std::string> words = each.words;
        // The second word is the value of the first option: the column for the cases that begin
        // with -c, the weights for those that begin with -W. A new case needs at least two words.
        SCOPED_TRACE(words[1]);
        words.insert(words.end(), {"a.txt", "t/test.txt"});
        const RunOutput run = RunBd(dir.path, words);
        ASSERT_EQ(run.status, 0) << run.err;
        // The whole output is compared, overlap line included, so the weighted qualities must
        // match at the ends of the curve as well as in the mean. For 6:1:1 the shared range starts
        // at 30.4375.
        EXPECT_EQ(run.out, weighed(each.y, each.u, each.v));
    }
    ASSERT_EQ(RunBd(dir.path, {"-W", "avm", "-c", "yuv", "-p", "avm.svg", "a.txt", "t/test.txt"}).status, 0);
    // The axis names the weights that were used, not the word avm or the column as it was typed.
    EXPECT_NE(ReadFile(dir.path + "/avm.svg").find("PSNR YUV 14:1:1 (dB)"), std::string::npos);

    const std::string unsupportedColumn = " (y, u, v, all or yuv611)\n";
    // The refusals cover a missing weight, a weight of 0, column names that give no supported
    // weights, and weighted columns of a metric other than PSNR. The -W cases name no column, so
    // bad weights are refused even when the default column would not use them.
    for (const auto& [words, message] : std::vector<std::pair<std::vector<std::string>, std::string>>{
             {{"-W", "14:1"}, "Error: Unsupported weights 14:1 (awcy (6:1:1), avm (PSNR YUV 14:1:1, wAverage 23:1:1, "
                              "APSNR YUV 4:1:1) or Y:U:V)\n"},
             {{"-W", "0:1:1"}, "Error: Unsupported weights 0:1:1 (awcy (6:1:1), avm (PSNR YUV 14:1:1, wAverage "
                               "23:1:1, APSNR YUV 4:1:1) or Y:U:V)\n"},
             {{"-c", "yuv1_4_1"}, "Error: Unsupported column yuv1_4_1" + unsupportedColumn},
             {{"-c", "yuv610"}, "Error: Unsupported column yuv610" + unsupportedColumn},
             {{"-m", "ssim", "-c", "yuv14_1_1"}, "Error: Column yuv14_1_1 is only kept for psnr\n"},
             {{"-m", "ssim", "-c", "yuv611"}, "Error: Column yuv611 is only kept for psnr\n"}}) {
        SCOPED_TRACE(message);
        std::vector<std::string> all = words;
        all.insert(all.end(), {"a.txt", "t/test.txt"});
        const RunOutput run = RunBd(dir.path, all);
        // The reports are in place and readable, so the message can only come from the options.
        EXPECT_EQ(run.err, message);
        EXPECT_EQ(run.status, 255);
    }
}

TEST(Bd, ChartRateAxisLabelIsTextNotCommands)
{
    TempDir dir;
    WriteFiles(dir.path, {{"a.txt", kAnchor}, {"b.txt", kRatesTimes09}});
    // A quote, a line break and a command: all drawn as the label says.
    const std::string label = "Mbit/s' ; system('touch pwned') ; '\nprint 1";
    const RunOutput output = RunBd(dir.path, {"-x", label, "-p", "rd.svg", "a.txt", "b.txt"});
    ASSERT_EQ(output.status, 0) << output.err;
    // The command in the label names its file without a folder, so if it ran it would leave pwned
    // in the run's working folder, which is dir.
    EXPECT_FALSE(FileExists(dir.path + "/pwned"));
    // The line break is drawn as a question mark and the rest is kept as typed, apostrophes
    // included. The angle brackets make sure that the label is one whole text and that nothing was
    // cut off at the quote or the break.
    EXPECT_NE(ReadFile(dir.path + "/rd.svg").find(">Mbit/s' ; system('touch pwned') ; '?print 1<"),
              std::string::npos);
}

// The fit drawn is the fit integrated: PCHIP through its points, monotone
// between them.
TEST(Pchip, ValuesPassThroughThePointsAndFollowTheIntegral)
{
    // The gaps of 0.5, 0.7 and 0.8 are uneven on purpose, as the slopes weigh neighbouring pieces
    // by their widths. The qualities rise throughout, which the check for monotone values below
    // needs.
    const std::vector<double> x = {2, 2.5, 3.2, 4};
    const std::vector<double> y = {30, 34, 36, 41};
    const std::vector<double> at = PchipValues(x, y, x);
    for (size_t k = 0; k < x.size(); ++k)
        EXPECT_DOUBLE_EQ(at[k], y[k]);
    // 2001 places, 0.001 apart, from exactly 2 to exactly 4, so none lies outside the points.
    std::vector<double> dense;
    for (int i = 0; i <= 2000; ++i)
        dense.push_back(2 + 2.0 * i / 2000);
    const std::vector<double> values = PchipValues(x, y, dense);
    double trapezoids = 0;
    for (size_t i = 1; i < dense.size(); ++i) {
        EXPECT_GE(values[i], values[i - 1]);
        // The error of the trapezoids goes with the square of the step, about 1e-6 here, so a
        // tolerance of 1e-5 leaves room for the method while a different curve between the points
        // would still show.
        trapezoids += (values[i] + values[i - 1]) / 2 * (dense[i] - dense[i - 1]);
    }
    EXPECT_NEAR(trapezoids, PchipIntegral(x, y, 2, 4), 1e-5);
}

// SciPy's PchipInterpolator and numpy's polyfit, run on the same points.
const char kYardstick[] = R"(
import sys
import numpy as np
from scipy.interpolate import PchipInterpolator
a = np.loadtxt(sys.argv[1]); t = np.loadtxt(sys.argv[2])
def mean_difference(xa, ya, xt, yt, fit):
    lo = max(xa.min(), xt.min()); hi = min(xa.max(), xt.max())
    def integral(x, y):
        if fit == 'pchip':
            return PchipInterpolator(x, y).integrate(lo, hi)
        m = x.mean(); p = np.polyint(np.polyfit(x - m, y, 3))
        return np.polyval(p, hi - m) - np.polyval(p, lo - m)
    return (integral(xt, yt) - integral(xa, ya)) / (hi - lo)
for fit, name in (('pchip', 'piecewise cubic'), ('cubic', 'cubic')):
    d = mean_difference(a[:, 1], np.log10(a[:, 0]), t[:, 1], np.log10(t[:, 0]), fit)
    print('BD-rate (%s): %.4f %%' % (name, (10 ** d - 1) * 100))
for fit, name in (('pchip', 'piecewise cubic'), ('cubic', 'cubic')):
    print('BD-PSNR (%s): %.4f dB' % (name, mean_difference(np.log10(a[:, 0]), a[:, 1], np.log10(t[:, 0]), t[:, 1], fit)))
)";

// The script neither sorts nor checks its input, while SciPy's interpolant needs rising x. So the
// curves below must be listed with both rate and quality rising, have at least four points for the
// cubic, and overlap in both rate and quality.
TEST(Bd, AgreesWithScipyOnUnevenCurves)
{
    // The probe uses the same interpreter path as the real run below, so SciPy found here is also
    // found there. Without it the test is skipped, not failed.
    if (std::system("/usr/bin/python3 -c 'import scipy' 2>/dev/null") != 0)
        GTEST_SKIP() << "python3-scipy is not installed";
    TempDir dir;
    // Written once, as the loop replaces only a.txt and b.txt in the same folder.
    WriteFile(dir.path + "/yardstick.py", kYardstick);
    // Curves that bend, saturate and have points unevenly apart, which is
    // where the two fits and every branch of the slopes differ.
    const std::vector<std::pair<std::string, std::string>> curves = {
        {"1000 32.0\n1800 34.9\n4100 38.3\n9000 40.0\n15000 40.8\n", "900 32.4\n2100 35.6\n3900 38.1\n7000 39.9\n"},
        {"500 30\n520 30.1\n4000 38\n4100 41\n", "450 29.5\n2000 36\n2200 36.05\n9000 42\n"},
        {"100 0.5\n200 3\n400 3.1\n800 3.2\n1600 9\n", "150 1\n300 2.9\n700 3.15\n2000 8\n"},
    };
    for (size_t i = 0; i < curves.size(); ++i) {
        SCOPED_TRACE(i);
        WriteFiles(dir.path, {{"a.txt", curves[i].first}, {"b.txt", curves[i].second}});
        const RunOutput output = RunBd(dir.path, {"a.txt", "b.txt"});
        ASSERT_EQ(output.status, 0) << output.err;
        // The script runs after the program has read the same two files, and its output goes to a
        // file because std::system returns only the status.
        const std::string command =
            "cd " + dir.path + " && /usr/bin/python3 yardstick.py a.txt b.txt > scipy.txt 2>/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0);
        // The script prints the same four lines in the same order and format but no overlap line,
        // so the program's output is cut before that word. Comparing text demands agreement in all
        // four printed decimals.
        EXPECT_EQ(output.out.substr(0, output.out.find("overlap")), ReadFile(dir.path + "/scipy.txt"));
    }
}

}  // namespace
