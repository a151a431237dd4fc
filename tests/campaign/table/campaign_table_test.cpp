// The campaign's table shows only what its reports support: it refuses
// before writing what they cannot show, keeps every measured column in its
// files whatever it prints, and says what it left out.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <algorithm>
#include <fcntl.h>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

#include "campaign/campaign_material.h"

namespace {

#ifdef SEQMETER_DECODING

using CampaignTable = SmallTestSet;

// Runs seqmeter-bd in dir through the harness used for seqmeter, by naming its executable in the
// limits. Its results serve as the expected values of the table's cells, so no BD-rate is written
// down in these tests.
RunOutput Bd(const std::string& dir, const std::vector<std::string>& words)
{
    RunLimits limits;
    limits.executable = SeqmeterBdPath();
    return RunSeqmeter(dir, words, limits);
}

// The first table's files are the yardstick for what follows: after each refusal table.csv must
// read the same, and so must both files after a table of fewer printed columns. The damaged report
// goes into a copy, so that out is still whole when the lock is tried on it.
TEST_F(CampaignTable, RefusesWhatItCannotShowBeforeWriting)
{
    ASSERT_EQ(Campaign(Dir(), {"run", "m.csv", "out"}).status, 0);
    ASSERT_EQ(Campaign(Dir(), {"table", "out"}).status, 0);
    const std::string csv = ReadFile(Dir() + "/out/table.csv");
    const std::string json = ReadFile(Dir() + "/out/table.json");
    struct Case {
        std::vector<std::string> words;
        const char* err;
    };
    // Column names are matched by case, so y,Y passes y and stops at Y. A known metric the reports
    // lack (ssim, vmaf) gets another message than an unknown one (vmoof), and cambi is refused for
    // its direction, not for being absent.
    const Case cases[] = {
        {{"-c", "foo"}, "Error: Unsupported column foo (y, u, v, all or yuv611)\n"},
        {{"-c", "y,Y"}, "Error: Unsupported column Y (y, u, v, all or yuv611)\n"},
        {{"-m", "ssim"}, "Error: Campaign out measured no ssim (its reports hold psnr)\n"},
        {{"-m", "vmoof"},
         "Error: Unsupported metric vmoof (psnr, ssim, msssim, vmaf, vmaf_neg, psnr_hvs or ciede2000)\n"},
        {{"-m", "vmaf"}, "Error: Campaign out measured no vmaf (its reports hold psnr)\n"},
        {{"-m", "cambi"}, "Error: Metric cambi falls as quality rises: BD-rate takes a quality that rises with the rate\n"},
        {{"-u", "db"}, "Error: Unit db is for ssim and msssim: psnr is in decibels already\n"},
        {{"-s", "median"}, "Error: Unsupported statistic median (mean, global, min or max)\n"},
        {{"-a", "z"}, "Error: Campaign out has no config z\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.err);
        std::vector<std::string> words = {"table"};
        words.insert(words.end(), c.words.begin(), c.words.end());
        words.push_back("out");
        const RunOutput table = Campaign(Dir(), words);
        EXPECT_EQ(table.err, c.err);
        EXPECT_EQ(table.out, "");
        EXPECT_EQ(table.status, 255);
        EXPECT_EQ(ReadFile(Dir() + "/out/table.csv"), csv);
    }

    // What is printed is chosen; the files keep every column.
    const RunOutput luma = Campaign(Dir(), {"table", "-c", "y", "out"});
    ASSERT_EQ(luma.status, 0) << luma.err;
    EXPECT_EQ(luma.out.find("psnr:u"), std::string::npos) << luma.out;
    EXPECT_NE(luma.out.find("y psnr:y"), std::string::npos) << luma.out;
    EXPECT_EQ(ReadFile(Dir() + "/out/table.csv"), csv);
    EXPECT_EQ(ReadFile(Dir() + "/out/table.json"), json);

    // A report that is not what the campaign writes names itself.
    ASSERT_TRUE(Shell(Dir(), "cp -a out bad"));
    const std::string report = Dir() + "/bad/reports/a/y/y_30.mkv.json";
    nlohmann::json broken = nlohmann::json::parse(ReadFile(report));
    // The braces make a JSON array holding the number 1, so metrics is still a list and only its
    // element has the wrong type.
    broken["metrics"] = {1};
    WriteFile(report, broken.dump());
    const RunOutput bad = Campaign(Dir(), {"table", "bad"});
    EXPECT_EQ(bad.err, "Error: Report bad/reports/a/y/y_30.mkv.json is not one seqmeter-campaign wrote: its metrics "
                       "are not a list of names\n");
    EXPECT_EQ(bad.status, 255);

    // While a run holds the campaign's lock, its table would be a part.
    const int lock = open((Dir() + "/out/.lock").c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(flock(lock, LOCK_EX | LOCK_NB), 0);
    const RunOutput running = Campaign(Dir(), {"table", "out"});
    // Closing the only descriptor releases the lock, before any expectation is checked.
    close(lock);
    EXPECT_EQ(running.err, "Error: Campaign out is being run already\n");
    EXPECT_EQ(running.status, 255);
}

// Each case runs the table over the campaign and seqmeter-bd over lists of the same reports, x as
// the anchor and y as the test. The BD-rates are compared exactly, so both must use the same
// column, statistic, unit and method.
TEST_F(CampaignTable, TakesSeqmeterBdsColumnsAndStatistics)
{
    ASSERT_EQ(Campaign(Dir(), {"run", "-m", "psnr,ssim", "m.csv", "out"}).status, 0);
    std::string anchor;
    std::string test;
    for (const char* crf : {"24", "30", "36", "42"}) {
        anchor += std::string("out/reports/a/x/x_") + crf + ".mkv.json\n";
        test += std::string("out/reports/a/y/y_") + crf + ".mkv.json\n";
    }
    WriteFile(Dir() + "/anchor.txt", anchor);
    WriteFile(Dir() + "/test.txt", test);
    struct Case {
        std::vector<std::string> table;  // the table's options
        std::vector<std::string> bd;     // seqmeter-bd's for the same cell
        const char* metric;
        const char* column;
        const char* statistic;
    };
    // The table's options may say less than seqmeter-bd's. The second row names no metric, and
    // psnr in the same campaign does not hinder -u db; the third names no column and no statistic,
    // and finds the y cell measured with mean.
    const Case cases[] = {
        {{"-m", "psnr", "-c", "yuv611", "-s", "global"}, {"-m", "psnr", "-c", "yuv611", "-s", "global"}, "psnr",
         "yuv611", "global"},
        {{"-c", "u", "-s", "min", "-u", "db"}, {"-m", "ssim", "-c", "u", "-s", "min", "-u", "db"}, "ssim", "u", "min"},
        {{"-m", "ssim", "-u", "db", "-M", "akima"}, {"-m", "ssim", "-c", "y", "-u", "db", "-M", "akima"}, "ssim", "y",
         "mean"},
    };
    for (const Case& c : cases) {
        // Entries 1 and 3 are the metric and the column only as long as every row's bd list starts
        // with -m and -c.
        SCOPED_TRACE(c.bd[1] + " " + c.bd[3]);
        std::vector<std::string> words = {"table"};
        words.insert(words.end(), c.table.begin(), c.table.end());
        words.push_back("out");
        const RunOutput table = Campaign(Dir(), words);
        ASSERT_EQ(table.status, 0) << table.err;
        std::vector<std::string> bdWords = c.bd;
        bdWords.insert(bdWords.end(), {"-j", "bd.json", "anchor.txt", "test.txt"});
        ASSERT_EQ(Bd(Dir(), bdWords).status, 0);
        const nlohmann::json expected = nlohmann::json::parse(ReadFile(Dir() + "/bd.json"))["bd_rate"];
        // Each table call on out overwrites table.json, so it is read after this case's call and
        // before the next.
        const nlohmann::json document = nlohmann::json::parse(ReadFile(Dir() + "/out/table.json"));
        int found = 0;
        for (const nlohmann::json& cell : document["cells"]) {
            if (cell["sequence"] != "a" || cell["metric"] != c.metric || cell["column"] != c.column)
                continue;
            EXPECT_EQ(cell["bd_rate"], expected[cell["method"].get<std::string>()]);
            ++found;
        }
        // Without this count a table lacking the cell would pass, since the loop would compare
        // nothing.
        EXPECT_EQ(found, 1);
        // The options that change the values are recorded with them.
        EXPECT_EQ(document["statistic"], c.statistic);
    }
    const nlohmann::json document = nlohmann::json::parse(ReadFile(Dir() + "/out/table.json"));
    EXPECT_EQ(document["methods"], nlohmann::json({"akima"}));
    EXPECT_EQ(document["decibels"], true);
}

// The jobs command prints how many jobs the manifest makes, here 1, so job 0 is the whole of the
// work. A folder filled that way must give the same text as one filled by run, with nothing on
// standard error.
TEST_F(CampaignTable, JobsRunByAnyEngineMakeTheSameTable)
{
    ASSERT_EQ(Campaign(Dir(), {"run", "m.csv", "out"}).status, 0);
    ASSERT_EQ(Campaign(Dir(), {"jobs", "m.csv"}).out, "1\n");
    const RunOutput job = Campaign(Dir(), {"job", "m.csv", "byhand", "0"});
    ASSERT_EQ(job.status, 0) << job.err;
    const RunOutput table = Campaign(Dir(), {"table", "byhand"});
    ASSERT_EQ(table.status, 0) << table.err;
    EXPECT_EQ(table.err, "");
    EXPECT_EQ(table.out, Campaign(Dir(), {"table", "out"}).out);
}

// The table reads a report's first and last lines alone where seqmeter
// wrote it so; a report laid out otherwise (here on one line, its frames
// in the middle) is read whole, to the same table.
TEST_F(CampaignTable, AReportOfAnotherLayoutIsReadWhole)
{
    ASSERT_EQ(Campaign(Dir(), {"run", "m.csv", "layout"}).status, 0);
    const RunOutput before = Campaign(Dir(), {"table", "layout"});
    ASSERT_EQ(before.status, 0) << before.err;
    const std::string csv = ReadFile(Dir() + "/layout/table.csv");
    for (const char* config : {"x", "y"})
        for (const char* crf : {"24", "30", "36", "42"}) {
            const std::string report = Dir() + "/layout/reports/a/" + config + "/" + config + "_" + crf + ".mkv.json";
            const nlohmann::json parsed = nlohmann::json::parse(ReadFile(report));
            // dump() without an indent writes one line, and a default nlohmann::json object sorts
            // its keys, so lines and key order both change. Numbers survive the round trip
            // exactly, which lets the tables be compared byte for byte.
            WriteFile(report, parsed.dump() + "\n");
        }
    const RunOutput after = Campaign(Dir(), {"table", "layout"});
    ASSERT_EQ(after.status, 0) << after.err;
    EXPECT_EQ(after.out, before.out);
    EXPECT_EQ(ReadFile(Dir() + "/layout/table.csv"), csv);
}

// The manifest makes two kinds of gap: a cell that exists without a value (b's y, which has one
// point) and a cell that does not exist (b's z). Neither fails the table: its status stays 0, and
// standard error tells of the first kind alone.
TEST_F(CampaignTable, SaysWhatItLeftOut)
{
    // Sequence b shares a's files but has one point of y and no z at all;
    // z is a's y again under another name.
    std::string manifest = "sequence,config,original,encode\n";
    for (const char* crf : {"24", "30", "36", "42"}) {
        manifest += std::string("a,x,orig/a.y4m,enc/x_") + crf + ".mkv\n";
        manifest += std::string("a,y,orig/a.y4m,enc/y_") + crf + ".mkv\n";
        manifest += std::string("b,x,orig/a.y4m,enc/x_") + crf + ".mkv\n";
    }
    ASSERT_TRUE(Shell(Dir(), "mkdir z && cp enc/y_* z/"));
    for (const char* crf : {"24", "30", "36", "42"})
        manifest += std::string("a,z,orig/a.y4m,z/y_") + crf + ".mkv\n";
    manifest += "b,y,orig/a.y4m,enc/y_24.mkv\n";
    WriteFile(Dir() + "/gaps.csv", manifest);
    ASSERT_EQ(Campaign(Dir(), {"run", "gaps.csv", "gaps"}).status, 0);
    // With -c y the note counts the printed column alone: b has one cell there, y against x, hence
    // 1 of 1.
    const RunOutput table = Campaign(Dir(), {"table", "-c", "y", "gaps"});
    ASSERT_EQ(table.status, 0) << table.err;
    EXPECT_EQ(table.err, "Sequence b has no BD-rate in 1 of 1 cells: y psnr:y pchip: fewer than 2 points\n");
    const nlohmann::json cells = nlohmann::json::parse(ReadFile(Dir() + "/gaps/table.json"))["cells"];
    double a = 0;
    for (const nlohmann::json& cell : cells) {
        EXPECT_FALSE(cell["sequence"] == "b" && cell["config"] == "z") << "b has no encodes of z";
        if (cell["sequence"] == "a" && cell["config"] == "y" && cell["column"] == "y")
            a = cell["bd_rate"].get<double>();
    }
    // The prefix takes in mean:common as well. Only a has a value, and z's files are copies of
    // y's, so for both configs the mean of that one value is exactly a's.
    for (const nlohmann::json& cell : cells) {
        if (cell["column"] != "y" || !cell["sequence"].get<std::string>().starts_with("mean"))
            continue;
        SCOPED_TRACE(cell.dump());
        EXPECT_EQ(cell["points"], 1);
        EXPECT_EQ(cell["sequences"], 2);
        EXPECT_EQ(cell["bd_rate"], a);
    }
    // The text gives each mean as N of M, and a config a sequence lacks as -.
    const std::string text = table.out;
    EXPECT_NE(text.find("\nb  "), std::string::npos) << text;
    const size_t rowB = text.find("\nb  ");
    ASSERT_NE(rowB, std::string::npos) << text;
    // rowB is the newline before b's row. With newlines at 10 and 30 this is substr(11, 19), the
    // row without either of them.
    const std::string lineB = text.substr(rowB + 1, text.find('\n', rowB + 1) - rowB - 1);
    EXPECT_NE(lineB.find(" n/a [1] "), std::string::npos) << lineB;
    EXPECT_EQ(lineB.back(), '-') << lineB;
    EXPECT_NE(text.find("\n[1] fewer than 2 points\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nmean:common  "), std::string::npos) << text;
    EXPECT_NE(text.find(" (1 of 2)"), std::string::npos) << text;
    const std::string csv = ReadFile(Dir() + "/gaps/table.csv");
    EXPECT_NE(csv.find("\nmean,,y,x,psnr,y,pchip,"), std::string::npos) << csv;
    EXPECT_NE(csv.find(",1,,2,all\n"), std::string::npos) << "a mean's points, reason, sequences and range";
}

// A range of six points is a curve of its own: its cell is what seqmeter-bd
// gives on its four points, where the whole curve does not rise.
TEST_F(CampaignTable, EachRangeIsMeasuredOnItsOwnPoints)
{
    ASSERT_TRUE(Shell(Dir(), "mkdir six"));
    for (const char* crf : {"24", "28", "32", "36", "40", "44"})
        ASSERT_TRUE(Shell(Dir(), std::string(kFfmpeg) + "-i orig/a.y4m -c:v libx264 -threads 1 -preset ultrafast -crf " +
                                     crf + " six/" + crf + ".mkv"));
    // The anchor's lowest rate has the second-worst quality: its whole and
    // low curves do not rise, its med and high ones do. The test is the
    // anchor's files at 0.9 of their rates, in order.
    const char* const anchorOrder[] = {"40", "44", "36", "32", "28", "24"};
    const char* const testOrder[] = {"44", "40", "36", "32", "28", "24"};
    std::string manifest = "sequence,config,original,encode,rate\n";
    // The manifest states the rates, so the sizes of the files do not order the points. x gets 100
    // to 600 and y 90 to 540; the anchor starts with crf 40 at 100 and crf 44 at 200, a fall in
    // quality.
    for (int k = 0; k < 6; ++k) {
        manifest += std::string("a,x,orig/a.y4m,six/") + anchorOrder[k] + ".mkv," + std::to_string(100 * (k + 1)) + "\n";
        manifest += std::string("a,y,orig/a.y4m,six/") + testOrder[k] + ".mkv," + std::to_string(90 * (k + 1)) + "\n";
    }
    WriteFile(Dir() + "/six.csv", manifest);
    ASSERT_EQ(Campaign(Dir(), {"run", "six.csv", "six-out"}).status, 0);
    const RunOutput table = Campaign(Dir(), {"table", "-c", "y", "-M", "pchip,cubic", "six-out"});
    ASSERT_EQ(table.status, 0) << table.err;

    const nlohmann::json cells = nlohmann::json::parse(ReadFile(Dir() + "/six-out/table.json"))["cells"];
    // Each pair is a half-open span of k, lowest rate first: low is points 0 to 3, med 1 to 4,
    // high 2 to 5. The anchor's quality falls between k = 0 and 1, so only low and all, which has
    // no entry here, contain the fall.
    const std::map<std::string, std::pair<int, int>> rangePoints{{"high", {2, 6}}, {"med", {1, 5}}, {"low", {0, 4}}};
    for (const char* range : {"all", "high", "med", "low"}) {
        SCOPED_TRACE(range);
        std::optional<nlohmann::json> bd;
        if (rangePoints.count(range) != 0) {
            std::string anchor;
            std::string test;
            for (int k = rangePoints.at(range).first; k < rangePoints.at(range).second; ++k) {
                // The rates repeat the manifest's, so both programs see the same curves. For high,
                // both lists hold crf 36, 32, 28, 24; for med they differ in the first point, 44
                // at 200 against 40 at 180.
                anchor += std::to_string(100 * (k + 1)) + " six-out/reports/a/x/" + anchorOrder[k] + ".mkv.json\n";
                test += std::to_string(90 * (k + 1)) + " six-out/reports/a/y/" + testOrder[k] + ".mkv.json\n";
            }
            WriteFile(Dir() + "/anchor.txt", anchor);
            WriteFile(Dir() + "/test.txt", test);
            const RunOutput own = Bd(Dir(), {"-M", "pchip,cubic", "-j", "-", "anchor.txt", "test.txt"});
            // For low, bd may stay empty, as its cells are held to a reason instead. For med and
            // high the ASSERT_TRUE below catches an empty bd before it is dereferenced.
            if (own.status == 0)
                bd = nlohmann::json::parse(own.out)["bd_rate"];
        }
        int found = 0;
        for (const nlohmann::json& cell : cells) {
            if (cell["sequence"] != "a" || cell["range"] != range || cell["column"] != "y")
                continue;
            ++found;
            const std::string method = cell["method"];
            if (std::string(range) == "all" || std::string(range) == "low") {
                EXPECT_TRUE(cell["bd_rate"].is_null()) << cell.dump();
                EXPECT_EQ(cell["reason"], "anchor: quality does not rise with rate");
            } else {
                ASSERT_TRUE(bd.has_value());
                EXPECT_EQ(cell["bd_rate"], (*bd)[method]) << method;
            }
        }
        EXPECT_EQ(found, 2) << "a cell of each method";
    }
}

// The Summary's EncT and DecT are the conditions' workbook's: the geometric
// mean of every point's ratio, the k-th encode against the anchor's k-th,
// not of the sequences' summed times.
TEST_F(CampaignTable, TheSummarysTimesAreTheGeometricMeanOfThePointsRatios)
{
    const char* const crfs[] = {"24", "30", "36", "42"};
    // y takes 2 seconds at every point, so the ratios multiply to 2 * 1 * 0.5 * 0.25 = 0.25, whose
    // fourth root is 0.7071. The anchor's uneven times keep that apart from the ratio of the sums,
    // 0.5333.
    const char* const anchorSeconds[] = {"1", "2", "4", "8"};
    std::string manifest = "sequence,config,original,encode,enc_time,dec_time\n";
    for (int k = 0; k < 4; ++k) {
        manifest += std::string("a,x,orig/a.y4m,enc/x_") + crfs[k] + ".mkv," + anchorSeconds[k] + ",1\n";
        manifest += std::string("a,y,orig/a.y4m,enc/y_") + crfs[k] + ".mkv,2,3\n";
    }
    WriteFile(Dir() + "/timed.csv", manifest);
    ASSERT_EQ(Campaign(Dir(), {"run", "timed.csv", "timed"}).status, 0);
    const RunOutput table = Campaign(Dir(), {"table", "timed"});
    ASSERT_EQ(table.status, 0) << table.err;
    // EncT: 2, 1, 0.5, 0.25 (summed: 8/15); DecT: 3 at every point.
    EXPECT_NE(table.out.find("0.7071 [0.2500, 2.0000] 1/1  3.0000 [3.0000, 3.0000] 1/1\n"), std::string::npos)
        << table.out;
    // times.csv keeps the sequences' ratios of summed seconds.
    EXPECT_NE(ReadFile(Dir() + "/timed/times.csv").find("a,,y,x,0.533333,3.000000,8.000000,12.000000\n"),
              std::string::npos)
        << ReadFile(Dir() + "/timed/times.csv");
}

// -W avm: PSNR YUV, wAverage and APSNR YUV weighed as AVM's workbooks do,
// each file naming the weights; the default stays 6:1:1.
TEST_F(CampaignTable, TheWeightsOfTheConditionsVersion)
{
    // The campaign is run only if out is not there yet, so the test works alone and on a folder
    // already filled.
    if (!FileExists(Dir() + "/out/manifest.csv")) {
        ASSERT_EQ(Campaign(Dir(), {"run", "m.csv", "out"}).status, 0);
    }
    // The name yuv stands for the weights in force, so under -W avm the column is called
    // yuv14_1_1.
    const RunOutput table = Campaign(Dir(), {"table", "-W", "avm", "-c", "yuv", "out"});
    ASSERT_EQ(table.status, 0) << table.err;
    EXPECT_NE(table.out.find("y psnr:yuv14_1_1"), std::string::npos) << table.out;
    const nlohmann::json json = nlohmann::json::parse(ReadFile(Dir() + "/out/table.json"));
    EXPECT_EQ(json["weights"], nlohmann::json::parse(R"({"psnr_yuv":"14:1:1","waverage":"23:1:1","apsnr_yuv":"4:1:1"})"));
    EXPECT_NE(ReadFile(Dir() + "/out/table.csv").find(",psnr,yuv14_1_1,pchip,"), std::string::npos);

    // ctc.csv's rows: PSNR_YUV of the planes 14:1:1, APSNR_YUV of their errors 4:1:1.
    std::istringstream rows(ReadFile(Dir() + "/out/ctc.csv"));
    std::string line;
    std::getline(rows, line);
    // Splits at every comma, quoted or not. The added comma keeps an empty last field, which
    // std::getline would drop: "a,b," becomes "a,b,," and gives three fields, not two.
    const auto fields = [](const std::string& text) {
        std::vector<std::string> split;
        std::istringstream stream(text + ",");
        for (std::string field; std::getline(stream, field, ',');)
            split.push_back(field);
        return split;
    };
    const std::vector<std::string> header = fields(line);
    // Looks a field up by its column's name, so the order of the columns does not matter. The name
    // must be in the header and the field must hold a number.
    const auto at = [&](const std::vector<std::string>& row, const char* name) {
        return std::stod(row[static_cast<size_t>(std::find(header.begin(), header.end(), name) - header.begin())]);
    };
    int checked = 0;
    while (std::getline(rows, line)) {
        const std::vector<std::string> row = fields(line);
        // The weights add up to 16: planes of 40, 44 and 44 dB give (560 + 44 + 44) / 16 = 40.5.
        EXPECT_NEAR(at(row, "PSNR_YUV"), (14 * at(row, "PSNR_Y") + at(row, "PSNR_U") + at(row, "PSNR_V")) / 16, 1e-12);
        // Turns decibels into an error relative to the peak, 40 dB into 0.0001. The errors are
        // averaged, not the decibels: 40, 44 and 44 at 4:1:1 give about 40.97, where a mean of the
        // decibels would be 41.33.
        const auto error = [](double psnr) { return std::pow(10.0, -psnr / 10); };
        EXPECT_NEAR(at(row, "APSNR_YUV"),
                    -10 * std::log10((4 * error(at(row, "APSNR_Y")) + error(at(row, "APSNR_U")) +
                                      error(at(row, "APSNR_V"))) / 6),
                    1e-9);
        ++checked;
    }
    EXPECT_EQ(checked, 8);
    // The Summary's wAverage: its planes' BD-rates 23:1:1, here to the printed digits.
    const size_t block = table.out.find("\ny against x, all points, pchip");
    ASSERT_NE(block, std::string::npos) << table.out;
    std::istringstream summary(table.out.substr(table.out.find("\nOverall", block) + 1));
    std::string name;
    double y, u, v, yuv, average;
    std::string skip;
    // Three words follow each of the first four rates and are read into skip. The rates come in
    // the order Y, U, V, YUV, wAverage.
    summary >> name >> y >> skip >> skip >> skip >> u >> skip >> skip >> skip >> v >> skip >> skip >> skip >> yuv >>
        skip >> skip >> skip >> average;
    EXPECT_NEAR(average, (23 * y + u + v) / 25, 1e-4) << table.out;
    EXPECT_NE(ReadFile(Dir() + "/out/summary.md").find("weights PSNR\\_YUV 14:1:1, wAverage 23:1:1, APSNR\\_YUV 4:1:1"),
              std::string::npos)
        << ReadFile(Dir() + "/out/summary.md");

    // Without -W, 6:1:1 and no weights in table.json; a column of other
    // weights than -W's is refused.
    ASSERT_EQ(Campaign(Dir(), {"table", "out"}).status, 0);
    EXPECT_FALSE(nlohmann::json::parse(ReadFile(Dir() + "/out/table.json")).contains("weights"));
    const RunOutput other = Campaign(Dir(), {"table", "-c", "yuv611", "-W", "avm", "out"});
    EXPECT_EQ(other.err, "Error: Column yuv611 is not the PSNR YUV of weights 14:1:1 (yuv14_1_1; give -W)\n");
    EXPECT_EQ(other.status, 255);
}

#endif  // the encodes are decoded inside

}  // namespace
