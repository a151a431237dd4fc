// seqmeter-campaign end to end: a small test set encoded by FFmpeg as a
// black box, measured, measured again after a report is removed, gathered
// into a table whose every cell is what seqmeter-bd gives on the same
// points, and the manifest's refusals.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "campaign/campaign_material.h"

namespace {

#ifdef SEQMETER_DECODING

// Three sequences of 30 QCIF frames, each by x264 at two presets and four
// CRFs in .mkv, and by a third config decoded to .y4m with its rate given.
class CampaignTest : public FfmpegMaterial<CampaignTest> {
public:
    // The ASSERT macros return from a void function on failure, so the first command that fails
    // ends the set-up. It leaves 3 sequences x 3 configs x 4 CRFs = 36 manifest rows, whose paths
    // are relative to Dir(), where the campaign is run.
    static void Make()
    {
        const std::string ff = kFfmpeg;
        ASSERT_TRUE(Shell(Dir(), "mkdir orig enc"));
        std::string manifest = "sequence,config,original,encode,rate,category\n";
        const char* const sources[][3] = {{"bars", "testsrc2", "synthetic"},
                                          {"mandel", "mandelbrot", "synthetic"},
                                          {"noise", "testsrc2,noise=alls=40:allf=t", "natural"}};
        for (const auto& [name, filter, category] : sources) {
            const std::string sequence = name;
            // A comma means the source already ends in another filter, so "=size=" appended to it
            // would land on noise instead of testsrc2. That graph is therefore written out whole,
            // with the size and rate inside the first filter.
            const std::string graph = std::string(filter).find(',') == std::string::npos
                                          ? std::string(filter) + "=size=176x144:rate=25"
                                          : "testsrc2=size=176x144:rate=25,noise=alls=40:allf=t";
            ASSERT_TRUE(Shell(Dir(), ff + "-f lavfi -i " + graph + " -frames:v 30 -pix_fmt yuv420p orig/" + sequence +
                                         ".y4m"));
            // Each CRF is one point of a rate-quality curve, so every config gets four points per
            // sequence for its BD-rate.
            for (const char* crf : {"24", "30", "36", "42"}) {
                for (const auto& [config, preset] : {std::pair{"fast", "veryfast"}, std::pair{"slow", "slow"}}) {
                    const std::string encode = sequence + "_" + config + "_" + crf + ".mkv";
                    // x264's output can change with its thread count, which by default follows the
                    // machine's cores; one thread keeps the encodes the same everywhere.
                    ASSERT_TRUE(Shell(Dir(), ff + "-i orig/" + sequence + ".y4m -c:v libx264 -threads 1 -preset " +
                                                 preset + " -crf " + crf + " enc/" + encode));
                    // The two commas in a row leave the rate field empty, which is accepted for a
                    // compressed encode. The dec rows below must fill it, as a decoded file's size
                    // says nothing about the bitrate.
                    manifest += sequence + "," + config + ",orig/" + sequence + ".y4m,enc/" + encode + ",," +
                                category + "\n";
                }
                // The third config: decoded, its rate from the file's size.
                const std::string bitstream = sequence + "_dec_" + crf + ".264";
                // A bare .264 stream has no container around it, so its file size counts coded
                // video only.
                ASSERT_TRUE(Shell(Dir(), ff + "-i orig/" + sequence + ".y4m -c:v libx264 -threads 1 -preset medium -crf " +
                                             crf + " enc/" + bitstream));
                ASSERT_TRUE(Shell(Dir(), ff + "-i enc/" + bitstream + " -f yuv4mpegpipe enc/" + bitstream + ".y4m"));
                struct stat status;
                ASSERT_EQ(stat((Dir() + "/enc/" + bitstream).c_str(), &status), 0);
                char rate[32];
                // 30 frames at 25 per second last 1.2 s, so the rate is bytes x 8 / 1.2 / 1000
                // kbit/s: 30000 bytes would give "200.000". The table test builds this string
                // again from the same file, so both places must keep the same formula and three
                // decimals.
                std::snprintf(rate, sizeof rate, "%.3f", static_cast<double>(status.st_size) * 8 / 1.2 / 1000);
                manifest += sequence + ",dec,orig/" + sequence + ".y4m,enc/" + bitstream + ".y4m," + rate + "," +
                            category + "\n";
            }
        }
        WriteFile(Dir() + "/m.csv", manifest);
    }
};

// The steps build on one another: the first run fills out, the second repairs it, and the table is
// then made from those reports. Moving the table ahead of the second run would leave the remade
// report out of its check.
TEST_F(CampaignTest, RunResumeAndTheTable)
{
    // All 36 rows together make only 3 jobs, so a job covers more than one encode.
    EXPECT_EQ(Campaign(Dir(), {"jobs", "m.csv"}).out, "3\n");
    const RunOutput run = Campaign(Dir(), {"run", "-t", "2", "-m", "psnr,ssim", "m.csv", "out"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(FileExists(Dir() + "/out/slurm")) << "a local run makes no folder for Slurm's scripts";
    EXPECT_EQ(ReadFile(Dir() + "/out/failed.json"), "{\"failed\":[]}\n");

    // A report holds what seqmeter writes for the same pair, and what the
    // campaign knows of its inputs.
    const std::string report = Dir() + "/out/reports/bars/fast/bars_fast_30.mkv.json";
    // The pair is named by the same relative paths and measured with the same metrics as in the
    // campaign, since the two reports are compared whole.
    const RunOutput alone = RunSeqmeter(Dir(), {"-a", "0", "-b", "-1", "-m", "psnr,ssim", "-s", "orig/bars.y4m", "-r",
                                                "enc/bars_fast_30.mkv", "-j", "alone.json"});
    ASSERT_EQ(alone.status, 0) << alone.err;
    nlohmann::json campaign = nlohmann::json::parse(ReadFile(report));
    EXPECT_EQ(campaign["summary"]["campaign"]["encode"]["path"], "enc/bars_fast_30.mkv");
    // The campaign object is the one part the lone run does not write. With it erased, the parsed
    // values must be equal; key order and white space play no part.
    campaign["summary"].erase("campaign");
    EXPECT_EQ(campaign, nlohmann::json::parse(ReadFile(Dir() + "/alone.json")));

    // Run again without one report: only it is measured again.
    const std::string removed = Dir() + "/out/reports/noise/slow/noise_slow_36.mkv.json";
    // The time and the bytes must both be taken before the second run, which could otherwise
    // overwrite what they are compared with.
    const int64_t keptTime = ModificationTime(report);
    const std::string removedBytes = ReadFile(removed);
    ASSERT_EQ(std::remove(removed.c_str()), 0);
    // This run leaves out the first one's -t 2, so the remade report must also have the same bytes
    // without that option.
    const RunOutput again = Campaign(Dir(), {"run", "-m", "psnr,ssim", "m.csv", "out"});
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(ModificationTime(report), keptTime) << "a current report is kept";
    EXPECT_EQ(ReadFile(removed), removedBytes) << "the missing one is made again, the same bytes";

    // The table: every cell is seqmeter-bd's on the same two points files.
    const RunOutput table = Campaign(Dir(), {"table", "-M", "pchip,akima", "out"});
    ASSERT_EQ(table.status, 0) << table.err;
    const std::string csv = ReadFile(Dir() + "/out/table.csv");
    EXPECT_EQ(csv.substr(0, csv.find('\n')), "sequence,category,config,anchor,metric,column,method,bd_rate,points,reason,sequences,range");
    const nlohmann::json cells = nlohmann::json::parse(ReadFile(Dir() + "/out/table.json"))["cells"];
    // Counts the cells that were really compared, as the loops below skip whatever doesn't match
    // and would pass on an empty table.
    int compared = 0;
    for (const char* sequence : {"bars", "mandel", "noise"}) {
        // Config fast is the anchor the other two are set against, so only slow and dec are looked
        // up here.
        for (const char* config : {"slow", "dec"}) {
            std::string anchor;
            std::string test;
            for (const char* crf : {"24", "30", "36", "42"}) {
                // One report path a line makes a points file for seqmeter-bd; here the report
                // supplies both rate and quality.
                anchor += std::string("out/reports/") + sequence + "/fast/" + sequence + "_fast_" + crf + ".mkv.json\n";
                if (std::string(config) == "slow") {
                    test += std::string("out/reports/") + sequence + "/slow/" + sequence + "_slow_" + crf + ".mkv.json\n";
                } else {
                    // The manifest's rate and the report's quality.
                    struct stat status;
                    const std::string bitstream = std::string(sequence) + "_dec_" + crf + ".264";
                    ASSERT_EQ(stat((Dir() + "/enc/" + bitstream).c_str(), &status), 0);
                    char rate[32];
                    std::snprintf(rate, sizeof rate, "%.3f", static_cast<double>(status.st_size) * 8 / 1.2 / 1000);
                    // A number ahead of the path gives the point's rate, since the report of a
                    // decoded .y4m can't know the bitrate. It is the manifest's own string,
                    // rounded alike, so the results can be compared without a tolerance.
                    test += std::string(rate) + " out/reports/" + sequence + "/dec/" + bitstream + ".y4m.json\n";
                }
            }
            WriteFile(Dir() + "/anchor.txt", anchor);
            WriteFile(Dir() + "/test.txt", test);
            for (const char* column : {"y", "all"}) {
                for (const char* metric : {"psnr", "ssim"}) {
                    RunLimits limits;
                    // RunSeqmeter starts the program named in the limits, which makes this a run
                    // of seqmeter-bd.
                    limits.executable = SeqmeterBdPath();
                    const RunOutput bd = RunSeqmeter(
                        Dir(), {"-m", metric, "-c", column, "-M", "pchip,akima", "-j", "bd.json", "anchor.txt", "test.txt"},
                        limits);
                    ASSERT_EQ(bd.status, 0) << bd.err;
                    // bd.json is overwritten on each pass, so it is parsed before the next metric
                    // or column. Its bd_rate object is keyed by method, which lets one run serve
                    // both the pchip and the akima cell.
                    const nlohmann::json expected = nlohmann::json::parse(ReadFile(Dir() + "/bd.json"))["bd_rate"];
                    for (const nlohmann::json& cell : cells) {
                        if (cell["sequence"] != sequence || cell["config"] != config || cell["metric"] != metric ||
                            cell["column"] != column)
                            continue;
                        // Exact equality is meant: the table has to give the very number
                        // seqmeter-bd gives, not one close to it.
                        EXPECT_EQ(cell["bd_rate"], expected[cell["method"].get<std::string>()])
                            << sequence << " " << config << " " << metric << " " << column << " " << cell["method"];
                        ++compared;
                    }
                }
            }
        }
    }
    // 3 sequences x 2 configs x 2 columns x 2 metrics x 2 methods = 48 cells. A missing cell
    // lowers the count and a doubled one raises it.
    EXPECT_EQ(compared, 3 * 2 * 2 * 2 * 2);
    // The means: a plain mean of the sequences' BD-rates, with their count.
    for (const nlohmann::json& mean : cells) {
        // Only cells named exactly "mean" are checked. A category's mean could not pass the check
        // for 3 sequences below: natural has one and synthetic two.
        if (mean["sequence"] != "mean")
            continue;
        double sum = 0;
        int count = 0;
        // A null sequences field marks a cell of a single sequence, which keeps the means out of
        // their own sum. The other fields must match so that ranges, configs, metrics, columns and
        // methods are not mixed.
        for (const nlohmann::json& cell : cells)
            if (cell["sequences"].is_null() && cell["range"] == mean["range"] && cell["config"] == mean["config"] && cell["metric"] == mean["metric"] &&
                cell["column"] == mean["column"] && cell["method"] == mean["method"] && cell["bd_rate"].is_number()) {
                sum += cell["bd_rate"].get<double>();
                ++count;
            }
        // In a mean's cell, points holds how many sequences gave a number, and sequences how many
        // there are; the printed table shows the two as "(3 of 3)".
        EXPECT_EQ(mean["points"], count);
        EXPECT_EQ(mean["sequences"], 3);
        // Adding in another order can change the last bits, so this allows the few units of
        // rounding of EXPECT_DOUBLE_EQ.
        EXPECT_DOUBLE_EQ(mean["bd_rate"].get<double>(), sum / count);
    }
    EXPECT_NE(table.out.find("mean:common"), std::string::npos) << table.out;
    EXPECT_NE(table.out.find(" (3 of 3)"), std::string::npos) << table.out;
    EXPECT_EQ(table.err, "") << "every cell has its number";
    EXPECT_NE(table.out.find("mean:natural"), std::string::npos) << table.out;
}

// Each case pairs a manifest with the whole of stderr it must cause. The manifests name files made
// by Make(), so that the intended fault is the one reported and not a missing file.
TEST_F(CampaignTest, ManifestRefusalsNameTheirLine)
{
    const std::string head = "sequence,config,original,encode,rate\n";
    const std::string good = "bars,fast,orig/bars.y4m,enc/bars_fast_24.mkv,\n";
    struct Case {
        const char* name;
        std::string manifest;
        std::string err;
    };
    const Case cases[] = {
        {"a missing column", "sequence,config,original\nbars,fast,orig/bars.y4m\n",
         "Error: Manifest bad.csv line 1: no column encode\n"},
        {"a file that is not there", head + good + "bars,fast,orig/bars.y4m,enc/none.mkv,\n",
         "Error: Manifest bad.csv line 3: can't find file enc/none.mkv\n"},
        {"a .yuv without a format", head + "bars,fast,orig/raw.yuv,enc/bars_fast_24.mkv,\n",
         "Error: Manifest bad.csv line 2: original orig/raw.yuv is a .yuv without a format\n"},
        {"a decoded encode without a rate", head + "bars,dec,orig/bars.y4m,orig/mandel.y4m,\n",
         "Error: Manifest bad.csv line 2: decoded encode orig/mandel.y4m needs a rate column (kbit/s)\n"},
        {"two originals for one sequence", head + good + "bars,slow,orig/mandel.y4m,enc/bars_slow_24.mkv,\n",
         "Error: Manifest bad.csv line 3: sequence bars has original orig/mandel.y4m, but line 2 gave orig/bars.y4m\n"},
        {"a name that is no folder name", head + "../up,fast,orig/bars.y4m,enc/bars_fast_24.mkv,\n",
         "Error: Manifest bad.csv line 2: sequence name \"../up\" is not letters, digits and ._+- (not starting with .)\n"},
        {"a rate that is no number", head + "bars,fast,orig/bars.y4m,enc/bars_fast_24.mkv,fast\n",
         "Error: Manifest bad.csv line 2: rate fast is not a number of kbit/s above 0\n"},
        {"a column named twice", "sequence,config,original,encode,rate,rate\n" + good,
         "Error: Manifest bad.csv line 1: column rate is named twice\n"},
        {"a row longer than the header", head + "bars,fast,orig/bars.y4m,enc/bars_fast_24.mkv,,extra\n",
         "Error: Manifest bad.csv line 2: 6 fields, but the header names 5\n"},
        {"frames that are no count", "sequence,config,original,encode,frames\nbars,fast,orig/bars.y4m,enc/bars_fast_24.mkv,0\n",
         "Error: Manifest bad.csv line 2: frames 0 is not a count of frames above 0\n"},
        {"two frame counts for one sequence",
         "sequence,config,original,encode,frames\nbars,fast,orig/bars.y4m,enc/bars_fast_24.mkv,20\n"
         "bars,slow,orig/bars.y4m,enc/bars_slow_24.mkv,\n",
         "Error: Manifest bad.csv line 3: sequence bars has frames \"\", but line 2 gave \"20\"\n"},
        {"a category the table's rows would take twice",
         "sequence,config,original,encode,category\nbars,fast,orig/bars.y4m,enc/bars_fast_24.mkv,common\n",
         "Error: Manifest bad.csv line 2: category \"common\" is the name of the mean over the sequences every "
         "configuration has\n"},
    };
    // The file must exist before the loop, or its case would end in "can't find file" instead of
    // the missing format. Its 38016 bytes are one 176x144 frame in 4:2:0.
    WriteFile(Dir() + "/orig/raw.yuv", std::string(176 * 144 * 3 / 2, '\0'));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(Dir() + "/bad.csv", c.manifest);
        const RunOutput run = Campaign(Dir(), {"run", "bad.csv", "badout"});
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.status, 255);
        EXPECT_FALSE(FileExists(Dir() + "/badout")) << "nothing is written";
    }
}

TEST_F(CampaignTest, AFailedEncodeIsRecordedAndTheOthersGoOn)
{
    // The file exists, so the manifest is accepted; it fails only once it is opened as video.
    WriteFile(Dir() + "/enc/broken.mkv", std::string(4000, 'x'));
    // The broken row stands between two good ones, whose reports are both looked for below. No
    // rate column is needed, as none of the encodes is a decoded file.
    WriteFile(Dir() + "/f.csv", "sequence,config,original,encode\nbars,fast,orig/bars.y4m,enc/bars_fast_24.mkv\n"
                                "bars,fast,orig/bars.y4m,enc/broken.mkv\nbars,slow,orig/bars.y4m,enc/bars_slow_24.mkv\n");
    const RunOutput run = Campaign(Dir(), {"run", "f.csv", "fout"});
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.err, "Error: 1 encode failed: see fout/failed.json\n");
    const nlohmann::json failed = nlohmann::json::parse(ReadFile(Dir() + "/fout/failed.json"))["failed"];
    // This has to stop the test on a wrong size, because indexing a const json array past its end
    // is undefined.
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0]["encode"], "enc/broken.mkv");
    EXPECT_EQ(failed[0]["message"], "Can't read file enc/broken.mkv as encoded video: Invalid data found when "
                                    "processing input");
    EXPECT_TRUE(FileExists(Dir() + "/fout/reports/bars/fast/bars_fast_24.mkv.json"));
    EXPECT_TRUE(FileExists(Dir() + "/fout/reports/bars/slow/bars_slow_24.mkv.json"));
    // A failed encode does not stop the table: the command still succeeds and names the failure in
    // its output, here on the anchor's side because the broken file belongs to fast.
    const RunOutput table = Campaign(Dir(), {"table", "fout"});
    ASSERT_EQ(table.status, 0) << table.err;
    EXPECT_NE(table.out.find("] anchor: failed: enc/broken.mkv: "), std::string::npos) << table.out;

    // While a run holds OUT's lock, a second run is refused and writes nothing.
    const int lock = open((Dir() + "/fout/.lock").c_str(), O_WRONLY | O_CLOEXEC);
    // The file is opened without O_CREAT, so this also requires that the finished run left its
    // .lock behind.
    ASSERT_GE(lock, 0);
    // LOCK_NB makes the test fail at once instead of hanging if something still holds the lock. An
    // flock belongs to this one opening of the file, so the campaign's own opening conflicts with
    // it; O_CLOEXEC keeps the descriptor from passing to the program started below.
    ASSERT_EQ(flock(lock, LOCK_EX | LOCK_NB), 0);
    const std::string failedBefore = ReadFile(Dir() + "/fout/failed.json");
    const RunOutput second = Campaign(Dir(), {"run", "f.csv", "fout"});
    // Closing the descriptor releases the lock, so it must come after the second run has ended.
    close(lock);
    EXPECT_EQ(second.err, "Error: Campaign fout is being run already\n");
    EXPECT_EQ(second.status, 255);
    EXPECT_EQ(ReadFile(Dir() + "/fout/failed.json"), failedBefore);
}

#endif  // the encodes are decoded inside

// Stands outside the decoding guard because it needs no encodes, only an empty folder, and so is
// built either way.
TEST(CampaignWords, HelpVersionAndUsage)
{
    TempDir dir;
    const RunOutput help = Campaign(dir.path, {"--help"});
    EXPECT_EQ(help.status, 0);
    // rfind with position 0 can match only at the start, which makes it a test for a prefix.
    EXPECT_EQ(help.out.rfind("seqmeter-campaign: ", 0), 0u) << help.out;
    EXPECT_EQ(Campaign(dir.path, {"--version"}).out, "seqmeter-campaign 1.0.0\n");
    // The cases are no words at all, an unknown command, and run and job each with too few
    // arguments. The first element spells out its type because the bare braces after it give the
    // compiler none to deduce.
    for (const std::vector<std::string>& words :
         {std::vector<std::string>{}, {"measure", "m.csv"}, {"run", "m.csv"}, {"job", "m.csv", "out"}}) {
        const RunOutput usage = Campaign(dir.path, words);
        EXPECT_EQ(usage.status, 255);
        EXPECT_EQ(usage.err.rfind("Usage: seqmeter-campaign run ", 0), 0u) << usage.err;
    }
    // No m.csv exists in this folder, so the message also shows that the engine's name is checked
    // before the manifest is read.
    const RunOutput engine = Campaign(dir.path, {"run", "-e", "pbs", "m.csv", "out"});
    EXPECT_EQ(engine.err, "Error: Unsupported engine pbs (local or slurm)\n");
}

}  // namespace
