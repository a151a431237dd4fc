// A ladder campaign: each original scaled down once per rung, every rung
// encoded and measured scaled back up at the original's size, and the
// table's BD-rates between the configurations' convex hulls and rung by
// rung, recomputed by numpy and scipy (tests/campaign/ladder_yardstick.py).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "campaign/campaign_material.h"

namespace {

#ifdef SEQMETER_DECODING

// Make is static, so what it builds belongs to Dir() and not to one test. Both tests read the same
// seqs.csv and configs.csv and write under different names (out and again, refused and raw), so
// neither disturbs the other.
class CampaignLadder : public FfmpegMaterial<CampaignLadder> {
public:
    // The clips have six frames because the work multiplies: 3 sequences by 4 rungs by 2 configs
    // by 4 points is 96 encodes, each measured as well.
    static void Make()
    {
        ASSERT_TRUE(Shell(Dir(), "mkdir orig"));
        // The names here become the file names that seqs.csv lists below, so the two must change
        // together.
        const char* const graphs[][2] = {{"bars", "testsrc2=size=640x360:rate=25"},
                                         {"mandel", "mandelbrot=size=640x360:rate=25"},
                                         {"cells", "cellauto=size=640x360:rate=25"}};
        for (const auto& [name, graph] : graphs)
            ASSERT_TRUE(Shell(Dir(), std::string(kFfmpeg) + "-f lavfi -i " + graph +
                                         " -frames:v 6 -pix_fmt yuv420p orig/" + name + ".y4m"));
        WriteFile(Dir() + "/seqs.csv",
                  "sequence,original,category\nbars,orig/bars.y4m,A\nmandel,orig/mandel.y4m,A\ncells,orig/cells.y4m,B\n");
        // One thread per encoder keeps the bitstreams from depending on the machine's core count.
        // The commands stand unquoted in the CSV, so a comma added to one would split it into two
        // fields.
        WriteFile(Dir() + "/configs.csv",
                  "config,encoder,points\n"
                  "x264,ffmpeg -nostdin -v error -i {original} -c:v libx264 -preset medium -threads 1 -crf {point} "
                  "-y {output},22 30 38 46\n"
                  "x265,ffmpeg -nostdin -v error -i {original} -c:v libx265 -x265-params "
                  "log-level=error:pools=1:frame-threads=1 -crf {point} -y {output},22 30 38 46\n");
    }
};

TEST_F(CampaignLadder, HullsAndRungsAreTheYardsticks)
{
    // A ratio divides both sides of 640x360: 1.5 gives 426.67x240 and so 426x240, 2 gives 320x180,
    // and 3 gives 213.3x120. As 4:2:0 chroma needs even sides, 213 drops to 212, which is what the
    // notice below reports.
    const RunOutput made = Campaign(Dir(), {"encode", "-L", "1,1.5,2,3", "seqs.csv", "configs.csv", "out"});
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_NE(made.err.find("Sequence bars: ladder step 3 is 212x120, rounded down to whole chroma samples\n"),
              std::string::npos)
        << made.err;
    // Each rung below the original's size is one file, which every config encodes.
    for (const char* rung : {"426x240", "320x180", "212x120"}) {
        EXPECT_TRUE(FileExists(Dir() + "/out/rungs/cells/" + rung + ".y4m")) << rung;
        // An encode's log is named by rung and point, and the original it records is the rung's
        // file, relative to out, not the 640x360 source.
        const nlohmann::json log = nlohmann::json::parse(ReadFile(Dir() + "/out/encodes/cells/x265/" + rung + "-30.json"));
        EXPECT_EQ(log["original"]["path"], std::string("rungs/cells/") + rung + ".y4m");
    }
    EXPECT_FALSE(FileExists(Dir() + "/out/rungs/cells/640x360.y4m")) << "the original's own size is the original";
    // Kept as text here and compared after the second run, which must leave it byte for byte the
    // same.
    const std::string record = ReadFile(Dir() + "/out/rungs/bars/320x180.json");

    // A report is seqmeter's -Z run on the encode.
    const nlohmann::json report =
        nlohmann::json::parse(ReadFile(Dir() + "/out/reports/mandel/x264/320x180-38.mkv.json"));
    EXPECT_EQ(report["summary"]["scale"]["rec_width"], 320);
    EXPECT_EQ(report["summary"]["campaign"]["rung"], "320x180");
    // The direct run takes the full-size original as its source, not the 320x180 rung, because a
    // rung's quality is judged after scaling back up. The two psnr objects are then compared
    // exactly, with no tolerance.
    const RunOutput direct = RunSeqmeter(Dir(), {"-Z", "lanczos", "-a", "0", "-b", "-1", "-s", "orig/mandel.y4m", "-r",
                                                 "out/encodes/mandel/x264/320x180-38.mkv", "-j", "direct.json"});
    ASSERT_EQ(direct.status, 0) << direct.err;
    EXPECT_EQ(nlohmann::json::parse(ReadFile(Dir() + "/direct.json"))["summary"]["psnr"], report["summary"]["psnr"]);

    const std::string yardstick = std::string(SEQMETER_SOURCE_DIR) + "/tests/campaign/ladder_yardstick.py";
    // The script's output goes to ladder.check, so that a failure can print it. The exit status
    // and the "; 0 faults" text are both checked, so a script that ends early with status 0 does
    // not pass.
    const std::string check = "cd '" + Dir() + "' && /usr/bin/python3 '" + yardstick + "' out x264 > ladder.check 2>&1";
    EXPECT_EQ(std::system(check.c_str()), 0) << ReadFile(Dir() + "/ladder.check");
    EXPECT_NE(ReadFile(Dir() + "/ladder.check").find("; 0 faults"), std::string::npos);
    // A rung's cell is seqmeter-bd's on its reports.
    std::string anchor;
    // Both lists hold one report path per line, relative to Dir(), where the tool is run. Each
    // curve gets the four points of a single rung.
    std::string test;
    for (const char* point : {"22", "30", "38", "46"}) {
        anchor += std::string("out/reports/bars/x264/426x240-") + point + ".mkv.json\n";
        test += std::string("out/reports/bars/x265/426x240-") + point + ".mkv.json\n";
    }
    WriteFile(Dir() + "/anchor.txt", anchor);
    WriteFile(Dir() + "/test.txt", test);
    RunLimits bd;
    // RunSeqmeter starts whatever executable the limits name, here the BD-rate tool.
    bd.executable = SeqmeterBdPath();
    const RunOutput rung = RunSeqmeter(Dir(), {"-j", "-", "anchor.txt", "test.txt"}, bd);
    ASSERT_EQ(rung.status, 0) << rung.err;
    const double bdRate = nlohmann::json::parse(rung.out)["bd_rate"]["pchip"].get<double>();
    const std::string table = ReadFile(Dir() + "/out/table.csv");
    // Empty until a row matches, so a missing row is told apart from a BD-rate of 0.
    std::optional<double> cell;
    std::istringstream rows(table);
    // A row is picked by its first seven columns and by its last, the rung; ",426x240" is 8
    // characters long, and the size check keeps the subtraction from wrapping on a shorter row.
    // The value comes right after the prefix, and stod stops at the next comma.
    for (std::string row; std::getline(rows, row);)
        if (row.rfind("bars,A,x265,x264,psnr,y,pchip,", 0) == 0 && row.size() > 8 &&
            row.substr(row.size() - 8) == ",426x240")
            cell = std::stod(row.substr(std::string("bars,A,x265,x264,psnr,y,pchip,").size()));
    ASSERT_TRUE(cell.has_value()) << table.substr(0, 600);
    // The tolerance is relative, and takes the absolute value because a BD-rate is negative where
    // the test config saves bits.
    EXPECT_NEAR(*cell, bdRate, 1e-9 * std::abs(bdRate));

    // The sheets: each encode's coded size, and the Summary of the hulls.
    const std::string ctc = ReadFile(Dir() + "/out/ctc.csv");
    // The original's size stays 640x360 in both rows, while the later size column follows the
    // rung: 320x180 here, 640x360 for the unscaled encode.
    EXPECT_NE(ctc.find(",B,cells,640x360,25,8,320x180,30,"), std::string::npos) << ctc.substr(0, 600);
    EXPECT_NE(ctc.find(",B,cells,640x360,25,8,640x360,30,"), std::string::npos);
    const std::string summary = ReadFile(Dir() + "/out/summary.md");
    EXPECT_NE(summary.find("method pchip, between the convex hulls of every rung's points,"), std::string::npos)
        << summary;
    EXPECT_NE(summary.find("| x265 | **Overall** |"), std::string::npos) << summary;

    // Resumed: nothing is scaled, encoded or measured again.
    const int64_t scaledAt = ModificationTime(Dir() + "/out/rungs/bars/320x180.y4m");
    // Both times must be taken before the second run, which uses the same arguments and the same
    // out folder.
    const int64_t reportAt = ModificationTime(Dir() + "/out/reports/mandel/x264/320x180-38.mkv.json");
    ASSERT_EQ(Campaign(Dir(), {"encode", "-L", "1,1.5,2,3", "seqs.csv", "configs.csv", "out"}).status, 0);
    EXPECT_EQ(ModificationTime(Dir() + "/out/rungs/bars/320x180.y4m"), scaledAt);
    EXPECT_EQ(ReadFile(Dir() + "/out/rungs/bars/320x180.json"), record);
    EXPECT_EQ(ModificationTime(Dir() + "/out/reports/mandel/x264/320x180-38.mkv.json"), reportAt);

    // Encodes made elsewhere: run takes the rung column and makes the same table.
    ASSERT_EQ(Campaign(Dir(), {"run", "out/manifest.csv", "again"}).status, 0);
    // The manifest that encode wrote is measured into a new folder, and the table made from it
    // must equal the first one as text, hulls and rungs alike.
    ASSERT_EQ(Campaign(Dir(), {"table", "again"}).status, 0);
    EXPECT_EQ(ReadFile(Dir() + "/again/table.csv"), table);
}

TEST_F(CampaignLadder, ARungThatCannotBeIsRefused)
{
    const struct {
        const char* ladder;
        const char* err;
    } cases[] = {
        {"1,x", "Error: Ladder step x is not a ratio of at least 1 or WIDTHxHEIGHT\n"},
        {"0.5", "Error: Ladder step 0.5 is not a ratio of at least 1 or WIDTHxHEIGHT\n"},
        {"1,", "Error: Ladder 1, has an empty step\n"},
        {"1,640x360", "Error: Sequences seqs.csv line 2: original orig/bars.y4m (640x360:yuv420p): ladder step 640x360 "
                      "is 640x360, as an earlier step is\n"},
        {"1,700", "Error: Sequences seqs.csv line 2: original orig/bars.y4m (640x360:yuv420p): ladder step 700 rounds "
                  "to nothing (0x0)\n"},
        {"1280x720", "Error: Sequences seqs.csv line 2: original orig/bars.y4m (640x360:yuv420p): ladder step "
                     "1280x720 (1280x720) is larger than the sequence\n"},
    };
    for (const auto& c : cases) {
        // Every case shares the folder name refused, which must still not exist after each run: a
        // ladder is refused before any output is made.
        const RunOutput run = Campaign(Dir(), {"encode", "-L", c.ladder, "seqs.csv", "configs.csv", "refused"});
        EXPECT_EQ(run.err, c.err) << c.ladder;
        EXPECT_EQ(run.status, 255);
        EXPECT_FALSE(FileExists(Dir() + "/refused")) << c.ladder;
    }
    // A raw encode's rung is its frame size: one that is none fails that
    // encode, and a sound one is measured scaled up.
    WriteFile(Dir() + "/raw.yuv", std::string(16 * 16 * 3 / 2, '\x40'));
    // 8 * 8 * 3 / 2 is 96 bytes, exactly one 8-bit 4:2:0 frame at the rung's size, as the 384
    // bytes of raw.yuv are one 16x16 frame.
    WriteFile(Dir() + "/raw8.yuv", std::string(8 * 8 * 3 / 2, '\x40'));
    // The format column gives the original's size and the rung column the encode's. The first
    // rung's sides are too large for a 32-bit integer, so they must be rejected and not wrapped
    // into some smaller size.
    WriteFile(Dir() + "/raw.csv", "sequence,config,original,encode,format,rung,rate\n"
                                  "s,c,raw.yuv,raw.yuv,16x16,99999999999x99999999999,10\n"
                                  "s,c,raw.yuv,raw8.yuv,16x16,8x8,20\n");
    // One failed encode makes the whole run end with 255, yet the other encode of the same
    // sequence is still measured and keeps its report.
    const RunOutput raw = Campaign(Dir(), {"run", "raw.csv", "raw"});
    EXPECT_EQ(raw.status, 255);
    EXPECT_NE(ReadFile(Dir() + "/raw/failed.json").find("rung 99999999999x99999999999 is no frame size"),
              std::string::npos);
    EXPECT_TRUE(FileExists(Dir() + "/raw/reports/s/c/raw8.yuv.json"));
}

#endif  // the encodes are decoded inside

}  // namespace
