// seqmeter-bd and the conventions of codec test conditions: BD-rate by
// Akima and as the AOM script computes it (-M), SSIM in decibels (-u db),
// the 6:1:1 column (-c yuv611), and reports of one PSNR peak only.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "bd/bd_fit.h"
#include "run_harness.h"

namespace {

// Runs seqmeter-bd as a separate program on small curves and compares its text, exit status and
// JSON with answers known beforehand. Each test writes its curve files into a temporary directory,
// and RunBd starts the program there, so the words can name files without a path. Curves are lines
// of a rate and either a quality or the name of a JSON report that holds it. The comparison with
// SciPy is the exception: it calls AkimaIntegral directly and runs a Python script for the
// reference.
RunOutput RunBd(const std::string& dir, const std::vector<std::string>& words)
{
    RunLimits limits;
    limits.executable = SeqmeterBdPath();
    return RunSeqmeter(dir, words, limits);
}

// Each line is a rate and a quality, with the anchor in a.txt and the tested curve in t.txt.
const Files kKnownCurves = {{"a.txt", "1000 32.1\n1800 34.9\n3300 37.2\n6100 39.6\n"},
                            {"t.txt", "900 32.3\n1650 35.0\n3000 37.4\n5600 39.7\n"}};
// The overlap runs from the higher of the two lowest qualities, 32.3, to the lower of the two
// highest, 39.6. That is 7.3 of the anchor's 7.5 dB, or 97.3 %. The rates 1000 to 5600 are picked
// the same way.
const std::string kOverlap =
    "overlap: quality 32.3000 to 39.6000, 97.3 % of the anchor's range; rate 1000.0000 to 5600.0000\n";

TEST(BdMethods, LinesInTheOrderGivenAndKnownAnswers)
{
    struct Case {
        const char* methods;  // null: not given
        std::string out;
    };
    // The AOM method gives a rate only: it adds no BD-PSNR line, so "aom" alone leaves just its
    // BD-rate and the overlap.
    const Case cases[] = {
        {nullptr, "BD-rate (piecewise cubic): -12.0532 %\nBD-rate (cubic): -11.9501 %\n"
                  "BD-PSNR (piecewise cubic): 0.5267 dB\nBD-PSNR (cubic): 0.5271 dB\n" + kOverlap},
        {"aom,akima,pchip", "BD-rate (AOM): -12.0531 %\nBD-rate (Akima): -12.0124 %\n"
                            "BD-rate (piecewise cubic): -12.0532 %\n"
                            "BD-PSNR (Akima): 0.5268 dB\nBD-PSNR (piecewise cubic): 0.5267 dB\n" + kOverlap},
        {"aom", "BD-rate (AOM): -12.0531 %\n" + kOverlap},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.methods == nullptr ? "default" : c.methods);
        TempDir dir;
        WriteFiles(dir.path, kKnownCurves);
        std::vector<std::string> words = {"-j", "bd.json", "a.txt", "t.txt"};
        // The option is left out altogether for the default case, and otherwise goes in front of
        // the other words.
        if (c.methods != nullptr)
            words.insert(words.begin(), {"-M", c.methods});
        const RunOutput run = RunBd(dir.path, words);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, c.out);
        const nlohmann::json json = nlohmann::json::parse(ReadFile(dir.path + "/bd.json"));
        // The default run has no "aom" key, and operator[] on a const json must not be given a
        // missing key, so this case stops here.
        if (c.methods == nullptr) {
            EXPECT_EQ(json["bd_rate"].size(), 2u) << "the default JSON keeps its two keys";
            continue;
        }
        // Worked out to six decimals, as the AOM script prints them.
        EXPECT_NEAR(json["bd_rate"]["aom"].get<double>(), -12.053138, 5e-7);
        // The key is there but null, which tells a method without a quality figure from one that
        // was not asked for.
        EXPECT_TRUE(json["bd_quality"]["aom"].is_null());
        // The run with "aom" alone has no Akima entry, and looking it up in a const json without
        // this check would be undefined.
        if (json["bd_rate"].contains("akima")) {
            EXPECT_NEAR(json["bd_rate"]["akima"].get<double>(), -12.012424, 5e-7);
        }
    }
}

TEST(BdMethods, TooFewPointsAndRefusals)
{
    TempDir dir;
    WriteFiles(dir.path, {{"a.txt", "1000 32\n3000 36\n"}, {"t.txt", "900 32.5\n2800 36.5\n"}, {"a3.txt", "1000 32\n2000 34.5\n3000 36\n"}});
    // Two points make straight lines of ln(rate) over quality, which the
    // trapezoids follow exactly: the mean difference over [32.5, 36] is its
    // value at 34.25, ln 0.9 + 1.75 / 4 ln(28 / 9) - 2.25 / 4 ln 3 =
    // -0.2267762, and e^-0.2267762 - 1 = -20.2901 %.
    const RunOutput two = RunBd(dir.path, {"-M", "akima,aom", "a.txt", "t.txt"});
    // A method that lacks points does not fail the run: its lines say n/a and the status stays 0.
    ASSERT_EQ(two.status, 0) << two.err;
    // Cuts off the overlap line, which is not under test here. Were it missing, find would give
    // npos and the whole output would be compared.
    EXPECT_EQ(two.out.substr(0, two.out.find("overlap")),
              "BD-rate (Akima): n/a (fewer than 3 points)\nBD-rate (AOM): -20.2901 %\n"
              "BD-PSNR (Akima): n/a (fewer than 3 points)\n");
    // One bad entry refuses the whole list: the message repeats it as given, nothing goes to
    // standard output and the status is 255, even where pchip on its own would be valid.
    const RunCase cases[] = {
        {"an unknown method", {"-M", "pchip,bezier", "a.txt", "t.txt"}, {}, "",
         "Error: Unsupported methods pchip,bezier (a comma list of pchip, cubic, akima and aom, each once)\n", 255},
        {"a method twice", {"-M", "aom,aom", "a.txt", "t.txt"}, {}, "",
         "Error: Unsupported methods aom,aom (a comma list of pchip, cubic, akima and aom, each once)\n", 255},
        {"an empty list", {"-M", "", "a.txt", "t.txt"}, {}, "",
         "Error: Unsupported methods  (a comma list of pchip, cubic, akima and aom, each once)\n", 255},
    };
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.name);
        const RunOutput run = RunBd(dir.path, c.words);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, c.out);
    }
}

// SciPy's Akima1DInterpolator, integrated, on the same points.
const char kAkimaYardstick[] = R"(
import sys
import numpy as np
from scipy.interpolate import Akima1DInterpolator
x = np.array([float(v) for v in sys.argv[1].split(',')]); y = np.array([float(v) for v in sys.argv[2].split(',')])
print('%.17g' % Akima1DInterpolator(x, y).integrate(float(sys.argv[3]), float(sys.argv[4])))
)";

TEST(BdMethods, AkimaAgreesWithScipy)
{
    // Without SciPy the import fails and the test is skipped rather than failed.
    if (std::system("/usr/bin/python3 -c 'import scipy' 2>/dev/null") != 0)
        GTEST_SKIP() << "python3-scipy is not installed";
    TempDir dir;
    WriteFile(dir.path + "/akima.py", kAkimaYardstick);
    // x must rise strictly, as the interpolator requires; lo and hi bound the integral. The first
    // two curves start and stop between points, the last covers its full range.
    struct Curve {
        std::vector<double> x;
        std::vector<double> y;
        double lo;
        double hi;
    };
    // Uneven points, a bend, a flat stretch (where the weights vanish) and a
    // saturating end.
    const Curve curves[] = {
        {{30.1, 33.9, 35.0, 39.6}, {3.0, 3.26, 3.52, 3.79}, 31.0, 39.0},
        {{1, 2, 4, 4.5, 9}, {0.5, 3, 3, 3, 9}, 1.5, 8.5},
        {{28, 30, 33.5, 35, 38.2, 41}, {2.8, 3.0, 3.2, 3.9, 4.1, 4.15}, 28, 41},
    };
    for (const Curve& curve : curves) {
        std::string xs;
        std::string ys;
        for (size_t i = 0; i < curve.x.size(); ++i) {
            char value[64];
            // Seventeen significant digits bring a double back exactly, so Python works on the
            // same points as AkimaIntegral.
            std::snprintf(value, sizeof value, "%s%.17g", i == 0 ? "" : ",", curve.x[i]);
            xs += value;
            std::snprintf(value, sizeof value, "%s%.17g", i == 0 ? "" : ",", curve.y[i]);
            ys += value;
        }
        SCOPED_TRACE(xs + " / " + ys);
        const std::string command = "cd " + dir.path + " && /usr/bin/python3 akima.py " + xs + " " + ys + " " +
                                    std::to_string(curve.lo) + " " + std::to_string(curve.hi) + " > out.txt";
        ASSERT_EQ(std::system(command.c_str()), 0);
        const double scipy = std::atof(ReadFile(dir.path + "/out.txt").c_str());
        // The command line carries the limits as std::to_string writes them, with six decimals.
        // Passing ours through the same text keeps both integrals on identical limits.
        const std::optional<double> ours = AkimaIntegral(curve.x, curve.y, std::stod(std::to_string(curve.lo)),
                                                         std::stod(std::to_string(curve.hi)));
        ASSERT_TRUE(ours.has_value());
        // The tolerance is relative, scaled by the size of the integral, since the curves differ
        // in range.
        EXPECT_NEAR(*ours, scipy, 1e-12 * std::fabs(scipy));
    }
}

// SSIM values 1 - 10^-k are k * 10 dB: along 10 dB a decade of rate, as the
// PSNR curves of the other tests.
TEST(BdConventions, SsimInDecibelsFromValuesAndReports)
{
    const std::string anchor = "100 0.9\n1000 0.99\n10000 0.999\n100000 0.9999\n";
    // Same qualities at nine tenths of the rate, so BD-rate is exactly -10 %. Along 10 dB a
    // decade, that shift is worth 10 log10(1 / 0.9) = 0.4576 dB.
    const std::string test = "90 0.9\n900 0.99\n9000 0.999\n90000 0.9999\n";
    // Holds the mean both as a value and in decibels, and the two agree: for 20 dB, 0.99 and 20.
    const auto report = [](double decibels) {
        return nlohmann::json{{"summary",
                               {{"frames", 2},
                                {"ssim", {{"mean", {{"y", 1 - std::pow(10, -decibels / 10)}}}, {"mean_db", {{"y", decibels}}}}}}}}
            .dump();
    };
    TempDir dir;
    Files files = {{"a.txt", anchor}, {"t.txt", test}, {"r.txt", "90 r1.json\n900 r2.json\n9000 r3.json\n90000 r4.json\n"}};
    for (const char* k : {"1", "2", "3", "4"})
        files[std::string("r").append(k).append(".json")] = report(10.0 * std::atof(k));
    WriteFiles(dir.path, files);
    const std::string expected = "BD-rate (piecewise cubic): -10.0000 %\nBD-rate (cubic): -10.0000 %\n"
                                 "BD-SSIM (piecewise cubic): 0.4576 dB\nBD-SSIM (cubic): 0.4576 dB\n";
    // Plain values and reports describe the same curve, so both must print the same lines.
    for (const char* tested : {"t.txt", "r.txt"}) {
        SCOPED_TRACE(tested);
        const RunOutput run = RunBd(dir.path, {"-m", "ssim", "-u", "db", "a.txt", tested});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out.substr(0, run.out.find("overlap")), expected);
    }
    // -s max: the decibels of the report's greatest value.
    Files maxima = {{"m.txt", "90 m1.json\n900 m2.json\n9000 m3.json\n90000 m4.json\n"}};
    // These reports hold only a maximum and no decibel figure, so the program has to convert it:
    // 0.99 for k = 2 must become 20 dB.
    for (const char* k : {"1", "2", "3", "4"})
        maxima[std::string("m").append(k).append(".json")] =
            nlohmann::json{{"summary", {{"ssim", {{"max", {{"y", 1 - std::pow(10, -std::atof(k))}}}}}}}}.dump();
    WriteFiles(dir.path, maxima);
    const RunOutput greatest = RunBd(dir.path, {"-m", "ssim", "-u", "db", "-s", "max", "a.txt", "m.txt"});
    ASSERT_EQ(greatest.status, 0) << greatest.err;
    EXPECT_EQ(greatest.out.substr(0, greatest.out.find("overlap")), expected);
    // PSNR is refused rather than converted a second time.
    const RunOutput psnr = RunBd(dir.path, {"-u", "db", "a.txt", "t.txt"});
    EXPECT_EQ(psnr.err, "Error: Unit db is for ssim and msssim: psnr is in decibels already\n");
    // Units are matched by case: "db" is accepted above, "dB" is not.
    const RunOutput unit = RunBd(dir.path, {"-m", "ssim", "-u", "dB", "a.txt", "t.txt"});
    EXPECT_EQ(unit.err, "Error: Unsupported unit dB (db)\n");
}

TEST(BdConventions, WeightedColumnAndOnePeak)
{
    // PSNR q + 0.5, q, q + 0.5 in Y, U, V is (6 (q + 0.5) + q + q + 0.5) / 8
    // = q + 0.4375 at 6:1:1: the test is that much above the anchor's line.
    const auto report = [](double rate, const char* peak, int depth, bool planes) {
        // Puts q on the anchor's line: a rate of 100 gives 30 and 10000 gives 50, as in a.txt.
        const double q = 10 * std::log10(rate) + 10;
        // "all" is q itself, so a run that took that column instead of weighing the planes would
        // show 0 dB and not 0.4375.
        nlohmann::json mean = planes ? nlohmann::json{{"y", q + 0.5}, {"u", q}, {"v", q + 0.5}, {"all", q}}
                                     : nlohmann::json{{"y", q}};
        nlohmann::json document = {{"format", {{"bit_depth", depth}}},
                                   {"settings", nlohmann::json::object()},
                                   {"summary", {{"psnr", {{"mean", mean}}}}}};
        // A null peak leaves the key out, and the program takes such a report as measured with
        // max, as the message about two peaks shows.
        if (peak != nullptr)
            document["settings"]["peak"] = peak;
        return document.dump();
    };
    TempDir dir;
    Files files = {{"a.txt", "100 30\n1000 40\n10000 50\n100000 60\n"}};
    const char* const rates[] = {"100", "1000", "10000", "100000"};
    // Sets c (10-bit, max), s (10-bit, scaled), e (8-bit, scaled) and l
    // (10-bit, luma alone).
    struct Set {
        // The name starts each file name of the set: c gives c.txt, whose first line is "100
        // c100.json".
        std::string name;
        const char* peak;
        int depth;
        bool planes;
    };
    const Set sets[] = {{"c", nullptr, 10, true}, {"s", "scaled", 10, true}, {"e", "scaled", 8, true},
                        {"l", nullptr, 10, false}};
    for (const Set& set : sets) {
        std::string points;
        for (const char* rate : rates) {
            const std::string name = set.name + rate + ".json";
            // The rate's text serves both the report's name and the curve's line, so the two
            // cannot drift apart.
            files[name] = report(std::atof(rate), set.peak, set.depth, set.planes);
            points += rate;
            points += " " + name + "\n";
        }
        files[set.name + ".txt"] = points;
    }
    WriteFiles(dir.path, files);
    const RunOutput weighted = RunBd(dir.path, {"-c", "yuv611", "a.txt", "c.txt"});
    ASSERT_EQ(weighted.status, 0) << weighted.err;
    EXPECT_NE(weighted.out.find("BD-PSNR (piecewise cubic): 0.4375 dB\n"), std::string::npos) << weighted.out;

    const RunCase cases[] = {
        {"yuv611 of a luma-only report", {"-c", "yuv611", "a.txt", "l.txt"}, {}, "",
         "Error: Report l100.json named in file l.txt line 1 has no summary.psnr.mean.u (yuv611 weighs the Y, U and V "
         "columns)\n",
         255},
        {"yuv611 is PSNR's", {"-m", "ssim", "-c", "yuv611", "a.txt", "c.txt"}, {}, "",
         "Error: Column yuv611 is only kept for psnr\n", 255},
        {"10-bit reports of two peaks", {"c.txt", "s.txt"}, {}, "",
         "Error: Reports c100.json and s100.json were measured with different peaks (max and scaled)\n", 255},
    };
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.name);
        const RunOutput run = RunBd(dir.path, c.words);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.status, c.status);
    }
    // 8-bit frames have one peak whatever -p said.
    const RunOutput eightBit = RunBd(dir.path, {"c.txt", "e.txt"});
    EXPECT_EQ(eightBit.status, 0) << eightBit.err;
}

}  // namespace
