// seqmeter-campaign encode end to end: a small test set encoded by FFmpeg's
// libx264 at two presets, measured and tabulated; its table and reports
// against run on a manifest of the same encodes written by hand, resuming,
// the refusals of its inputs and encoders that fail.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "campaign/campaign_material.h"

namespace {

#ifdef SEQMETER_DECODING

const char* const kSequences[] = {"bars", "mandel", "noise"};
const char* const kPoints[] = {"24", "30", "36", "42"};

std::string Configs(const std::string& slowExtra = "")
{
    const std::string encoder = "ffmpeg -nostdin -v error -i {original} -c:v libx264 -crf {point} -threads {threads} ";
    const std::string decoder = "ffmpeg -nostdin -v error -threads 1 -i {input} -f null -";
    return "config,encoder,points,extension,decoder\n"
           "fast," + encoder + "-preset ultrafast -y {output},24 30 36 42,.mkv," + decoder + "\n"
           "slow," + encoder + "-preset medium" + slowExtra + " -y {output},24 30 36 42,," + decoder + "\n";
}

// Three sequences of 30 frames of 320x180 from FFmpeg's sources.
class CampaignEncode : public FfmpegMaterial<CampaignEncode> {
public:
    static void Make()
    {
        ASSERT_TRUE(Shell(Dir(), "mkdir orig"));
        const std::string ff = kFfmpeg;
        const char* const graphs[] = {"testsrc2=size=320x180:rate=30", "mandelbrot=size=320x180:rate=30",
                                      "testsrc2=size=320x180:rate=30,noise=alls=30:allf=t"};
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(Shell(Dir(), ff + "-f lavfi -i " + graphs[i] + " -frames:v 30 -pix_fmt yuv420p orig/" +
                                         kSequences[i] + ".y4m"));
        WriteFile(Dir() + "/seqs.csv", "sequence,original,category\nbars,orig/bars.y4m,synthetic\n"
                                       "mandel,orig/mandel.y4m,synthetic\nnoise,orig/noise.y4m,natural\n");
        WriteFile(Dir() + "/configs.csv", Configs());
    }

    // Each encode's and report's modification time.
    static std::map<std::string, int64_t> Times(const std::string& out)
    {
        std::map<std::string, int64_t> times;
        for (const char* sequence : kSequences)
            for (const char* config : {"fast", "slow"})
                for (const char* point : kPoints) {
                    const std::string name = std::string(sequence) + "/" + config + "/" + point + ".mkv";
                    times["encodes/" + name] = ModificationTime(out + "/encodes/" + name);
                    times["reports/" + name] = ModificationTime(out + "/reports/" + name + ".json");
                }
        return times;
    }
};

// A report's values: without the campaign's record and the names of the
// files as they were opened (each run opens them from its own folder).
nlohmann::json ReportValues(nlohmann::json report)
{
    report["summary"].erase("campaign");
    report["settings"].erase("orgfile");
    report["settings"].erase("recfile");
    for (nlohmann::json& frame : report["frames"]) {
        frame.erase("org_file");
        frame.erase("rec_file");
    }
    return report;
}

TEST_F(CampaignEncode, EncodesMeasuresAndTabulatesAsRunDoes)
{
    const RunOutput run = Campaign(Dir(), {"encode", "-m", "psnr,ssim", "-J", "6", "seqs.csv", "configs.csv", "out"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadFile(Dir() + "/out/failed.json"), "{\"failed\":[]}\n");
    EXPECT_FALSE(FileExists(Dir() + "/out/slurm")) << "a local campaign makes no folder for Slurm's scripts";
    const std::string manifest = ReadFile(Dir() + "/out/manifest.csv");
    EXPECT_EQ(manifest.substr(0, manifest.find('\n', manifest.find('\n') + 1) + 1),
              "sequence,config,original,encode,format,fps,category,frames,point\n"
              "bars,fast,../orig/bars.y4m,encodes/bars/fast/24.mkv,,,synthetic,,24\n");

    // Each encode's record: its command's words, as run, and its times.
    const nlohmann::json record = nlohmann::json::parse(ReadFile(Dir() + "/out/encodes/noise/slow/36.json"));
    const std::vector<std::string> words = record["encoder"]["command"];
    EXPECT_EQ(words[5], Dir() + "/orig/noise.y4m");
    EXPECT_EQ(words.back(), Dir() + "/out/encodes/noise/slow/36.mkv");
    EXPECT_NE(std::find(words.begin(), words.end(), "medium"), words.end());
    EXPECT_EQ(record["encoder"]["status"], 0);
    EXPECT_GT(record["encoder"]["cpu_seconds"].get<double>(), 0);
    EXPECT_GT(record["encoder"]["peak_kib"].get<int64_t>(), 0);
    EXPECT_EQ(record["decoder"]["status"], 0);
    EXPECT_EQ(record["original"]["path"], "orig/noise.y4m");
    EXPECT_EQ(record["output"]["xxh3_128"].get<std::string>().size(), 32u);

    // The same encodes in a manifest of a user's own, measured by run.
    std::string hand = "sequence,config,original,encode,category\n";
    for (const char* sequence : kSequences)
        for (const char* config : {"fast", "slow"})
            for (const char* point : kPoints) {
                const std::string name = std::string(sequence) + "/" + config + "/" + point + ".mkv";
                hand += std::string(sequence) + "," + config + ",orig/" + sequence + ".y4m,hand/" + name + "," +
                        (sequence == std::string("noise") ? "natural" : "synthetic") + "\n";
            }
    ASSERT_TRUE(Shell(Dir(), "cp -r out/encodes hand"));
    WriteFile(Dir() + "/hand.csv", hand);
    const RunOutput byHand = Campaign(Dir(), {"run", "-m", "psnr,ssim", "hand.csv", "byhand"});
    ASSERT_EQ(byHand.status, 0) << byHand.err;
    ASSERT_EQ(Campaign(Dir(), {"table", "-a", "fast", "byhand"}).status, 0);
    EXPECT_EQ(ReadFile(Dir() + "/out/table.csv"), ReadFile(Dir() + "/byhand/table.csv"));
    for (const auto& [name, time] : Times(Dir() + "/out")) {
        if (name.rfind("reports/", 0) != 0)
            continue;
        const nlohmann::json ours = nlohmann::json::parse(ReadFile(Dir() + "/out/" + name + ".json"));
        const nlohmann::json theirs = nlohmann::json::parse(ReadFile(Dir() + "/byhand/" + name + ".json"));
        EXPECT_EQ(ReportValues(ours), ReportValues(theirs)) << name;
    }

    // Times: the printed table and times.csv, never table.csv; medium
    // costs more than ultrafast.
    EXPECT_NE(run.out.find("CPU time ratio against fast  slow EncT  slow DecT\n"), std::string::npos) << run.out;
    const std::string times = ReadFile(Dir() + "/out/times.csv");
    ASSERT_EQ(times.rfind("sequence,category,config,anchor,enc_ratio,dec_ratio,enc_seconds,dec_seconds\n", 0), 0u);
    const size_t mean = times.find("\nmean,,slow,fast,");
    ASSERT_NE(mean, std::string::npos) << times;
    EXPECT_GT(std::stod(times.substr(mean + 17)), 1.0) << times;
    EXPECT_NE(times.find("\nmean:natural,natural,slow,fast,"), std::string::npos) << times;
    EXPECT_EQ(ReadFile(Dir() + "/byhand/table.csv").find("EncT"), std::string::npos);
    // The classes' rows come in the sequences file's order, as in the summary.
    const size_t synthetic = run.out.find("\nmean:synthetic ");
    ASSERT_NE(synthetic, std::string::npos) << run.out;
    EXPECT_LT(synthetic, run.out.find("\nmean:natural ")) << run.out;
    const std::string summary = ReadFile(Dir() + "/out/summary.md");
    EXPECT_LT(summary.find("synthetic"), summary.find("natural")) << summary;
}

TEST_F(CampaignEncode, ResumingMakesOnlyWhatIsMissingOrChanged)
{
    ASSERT_EQ(Campaign(Dir(), {"encode", "-J", "6", "seqs.csv", "configs.csv", "again"}).status, 0);
    const std::string table = ReadFile(Dir() + "/again/table.csv");
    const std::map<std::string, int64_t> before = Times(Dir() + "/again");
    ASSERT_TRUE(Shell(Dir(), "rm again/encodes/mandel/fast/30.mkv again/reports/bars/slow/42.mkv.json"));
    ASSERT_EQ(Campaign(Dir(), {"encode", "-J", "6", "seqs.csv", "configs.csv", "again"}).status, 0);
    const std::map<std::string, int64_t> after = Times(Dir() + "/again");
    for (const auto& [name, time] : before) {
        const bool remade = name == "encodes/mandel/fast/30.mkv" || name == "reports/mandel/fast/30.mkv" ||
                            name == "reports/bars/slow/42.mkv";
        EXPECT_EQ(after.at(name) != time, remade) << name;
    }
    EXPECT_EQ(ReadFile(Dir() + "/again/table.csv"), table);

    // An original touched, its bytes the same: the table, which does not
    // hash, cannot tell; the next encode hashes it and re-makes nothing.
    ASSERT_TRUE(Shell(Dir(), "touch -d '+1 hour' orig/noise.y4m"));
    ASSERT_EQ(Campaign(Dir(), {"table", "again"}).status, 0);
    EXPECT_NE(ReadFile(Dir() + "/again/table.csv").find("\nnoise,natural,slow,fast,psnr,y,pchip,,0,anchor: unverified: "
                                                        "../orig/noise.y4m's time changed,,all\n"),
              std::string::npos)
        << ReadFile(Dir() + "/again/table.csv");
    ASSERT_EQ(Campaign(Dir(), {"encode", "-J", "6", "seqs.csv", "configs.csv", "again"}).status, 0);
    const std::map<std::string, int64_t> touched = Times(Dir() + "/again");
    for (const auto& [name, time] : after)
        if (name.rfind("encodes/", 0) == 0) {
            EXPECT_EQ(touched.at(name), time) << name << " was made again";
        }
    EXPECT_EQ(ReadFile(Dir() + "/again/table.csv"), table);
    const nlohmann::json report = nlohmann::json::parse(ReadFile(Dir() + "/again/reports/noise/slow/30.mkv.json"));
    EXPECT_EQ(report["summary"]["campaign"]["original"]["mtime_ns"], ModificationTime(Dir() + "/orig/noise.y4m"));

    // Another command for slow: its encodes are made again, fast's kept.
    WriteFile(Dir() + "/changed.csv", Configs(" -tune psnr"));
    ASSERT_EQ(Campaign(Dir(), {"encode", "-J", "6", "seqs.csv", "changed.csv", "again"}).status, 0);
    const std::map<std::string, int64_t> changed = Times(Dir() + "/again");
    for (const auto& [name, time] : touched) {
        if (name.rfind("encodes/", 0) == 0) {
            EXPECT_EQ(changed.at(name) != time, name.find("/slow/") != std::string::npos) << name;
        }
    }
}

TEST_F(CampaignEncode, RefusalsNameTheirFileAndLine)
{
    struct Case {
        std::string sequences;
        std::string configs;
        std::string err;
    };
    const std::string sequences = "sequence,original\nbars,orig/bars.y4m\n";
    const std::string header = "config,encoder,points,extension\n";
    const std::vector<Case> cases = {
        {sequences, header + "x,enc -q {qp} -o {output},22\n",
         "Error: Configurations c.csv line 2: encoder: unknown placeholder {qp}\n"},
        {sequences, header + "x,enc 'a -o {output},22\n",
         "Error: Configurations c.csv line 2: encoder: a single quote that does not end\n"},
        {sequences, header + "x,enc -o {output},22 high\n",
         "Error: Configurations c.csv line 2: point high of \"22 high\" is not a number\n"},
        {sequences, header + "x,enc -o {output},22,.y4m\n",
         "Error: Configurations c.csv line 2: extension .y4m is not one of an encoded file seqmeter decodes\n"},
        {"sequence,original\nbars,orig/bars.y4m\na/b,orig/bars.y4m\n", header + "x,enc -o {output},22\n",
         "Error: Sequences s.csv line 3: sequence name \"a/b\" is not a folder name: letters, digits and ._+- "
         "(not starting with .)\n"},
        {sequences, header + "x,enc -o {output},22\nx,enc -o {output},27\n",
         "Error: Configurations c.csv line 3: config x is named on line 2 too\n"},
        {"sequence,original,category\nbars,orig/bars.y4m,common\n", header + "x,enc -o {output},22\n",
         "Error: Sequences s.csv line 2: category \"common\" is the name of the mean over the sequences every "
         "configuration has\n"},
    };
    for (const Case& c : cases) {
        WriteFile(Dir() + "/s.csv", c.sequences);
        WriteFile(Dir() + "/c.csv", c.configs);
        const RunOutput run = Campaign(Dir(), {"encode", "s.csv", "c.csv", "refused"});
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.status, 255);
        EXPECT_FALSE(FileExists(Dir() + "/refused")) << c.err;
    }
}

TEST_F(CampaignEncode, FailingEncodersAreFailedEncodesAndTheOthersGoOn)
{
    // One that fails outright, one that writes half a file, one that fails
    // at one point of two.
    WriteFile(Dir() + "/half.sh", "#!/bin/sh\nffmpeg -nostdin -v error -i \"$1\" -c:v libx264 -crf \"$2\" -y \"$3\" && "
                                  "truncate -s 3000 \"$3\"\n");
    WriteFile(Dir() + "/partly.sh", "#!/bin/sh\n[ \"$2\" = 40 ] && exit 1\n"
                                    "exec ffmpeg -nostdin -v error -i \"$1\" -c:v libx264 -crf \"$2\" -y \"$3\"\n");
    WriteFile(Dir() + "/bad.csv",
              "config,encoder,points\n"
              "good,ffmpeg -nostdin -v error -i {original} -c:v libx264 -crf {point} -y {output},30 40\n"
              "fails,sh -c 'echo no such preset >&2; exit 3',30 40\n"
              "half,sh " + Dir() + "/half.sh {original} {point} {output},30 40\n"
              "partly,sh " + Dir() + "/partly.sh {original} {point} {output},30 40\n");
    WriteFile(Dir() + "/one.csv", "sequence,original,category\nbars,orig/bars.y4m,synthetic\n");
    const RunOutput run = Campaign(Dir(), {"encode", "one.csv", "bad.csv", "bad"});
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.err.substr(run.err.rfind("Error: ")), "Error: 5 encodes failed: see bad/failed.json\n") << run.err;
    const nlohmann::json failed = nlohmann::json::parse(ReadFile(Dir() + "/bad/failed.json"))["failed"];
    ASSERT_EQ(failed.size(), 5u) << failed.dump();
    std::map<std::string, nlohmann::json> byEncode;
    for (const nlohmann::json& failure : failed)
        byEncode[failure["encode"]] = failure;
    const nlohmann::json& fails = byEncode["encodes/bars/fails/30.mkv"];
    EXPECT_EQ(fails["message"], "encoder exited with status 3 (log bad/logs/encode/bars/fails/30.log)");
    EXPECT_EQ(fails["log"], nlohmann::json::array({"no such preset"}));
    EXPECT_EQ(byEncode["encodes/bars/half/40.mkv"]["config"], "half");
    EXPECT_NE(byEncode["encodes/bars/half/40.mkv"]["message"].get<std::string>().find("encodes/bars/half/40.mkv"),
              std::string::npos);
    EXPECT_TRUE(FileExists(Dir() + "/bad/reports/bars/good/30.mkv.json"));
    EXPECT_TRUE(FileExists(Dir() + "/bad/reports/bars/good/40.mkv.json"));
    EXPECT_EQ(ReadFile(Dir() + "/bad/manifest.csv").find("fails"), std::string::npos) << "no failed encode in it";

    // The table still prints, and a cell that lacks a point its config
    // asked for says which and why, the config whose encodes all failed
    // included.
    const std::string table = ReadFile(Dir() + "/bad/table.csv");
    for (const std::string& row :
         {std::string("bars,synthetic,fails,good,psnr,y,pchip,,0,failed: encodes/bars/fails/30.mkv: encoder exited "
                      "with status 3 (log bad/logs/encode/bars/fails/30.log),,all\n"),
          std::string("bars,synthetic,partly,good,psnr,y,pchip,,1,failed: encodes/bars/partly/40.mkv: encoder "
                      "exited with status 1 (log bad/logs/encode/bars/partly/40.log),,all\n"),
          std::string("mean:synthetic,synthetic,fails,good,psnr,y,pchip,,0,no sequence has a BD-rate,1,all\n")})
        EXPECT_NE(table.find(row), std::string::npos) << row << table;
    EXPECT_NE(run.out.find("\nbars  "), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("Sequence bars has no BD-rate in "), std::string::npos) << run.err;
    // The configs keep the configurations file's order, the one whose
    // encodes all failed too, in this table and in any later one.
    EXPECT_LT(table.find("\nbars,synthetic,fails,"), table.find("\nbars,synthetic,half,"));
    EXPECT_LT(table.find("\nbars,synthetic,half,"), table.find("\nbars,synthetic,partly,"));
    ASSERT_EQ(Campaign(Dir(), {"table", "bad"}).status, 0);
    EXPECT_EQ(ReadFile(Dir() + "/bad/table.csv"), table);
}

// Each sequence is measured as soon as its encodes are made: its reports
// are those the manifest's own jobs make after every encode, byte for byte,
// and so is the table.
TEST_F(CampaignEncode, MeasuringAsEncodesAreMadeIsMeasuringAfterThem)
{
    ASSERT_EQ(Campaign(Dir(), {"encode", "-J", "6", "seqs.csv", "configs.csv", "early"}).status, 0);
    // Each encode measured by a job of its own as soon as it was made.
    const size_t encodes = std::size(kSequences) * 2 * std::size(kPoints);
    for (size_t i = 0; i < encodes; ++i) {
        EXPECT_TRUE(FileExists(Dir() + "/early/logs/measure-" + std::to_string(i) + ".log")) << i;
        EXPECT_FALSE(FileExists(Dir() + "/early/status/measure-" + std::to_string(i) + ".json")) << "merged";
    }
    for (const char* sequence : {"0", "1", "2"}) {
        EXPECT_FALSE(FileExists(Dir() + "/early/logs/" + sequence + ".log")) << "no job measured it again";
        EXPECT_TRUE(FileExists(Dir() + "/early/status/" + sequence + ".json")) << "its status is the sequence's";
    }
    std::map<std::string, std::string> early;
    for (const char* sequence : kSequences)
        for (const char* config : {"fast", "slow"})
            for (const char* point : kPoints) {
                const std::string name = std::string("reports/") + sequence + "/" + config + "/" + point + ".mkv.json";
                early[name] = ReadFile(Dir() + "/early/" + name);
            }
    const std::string table = ReadFile(Dir() + "/early/table.csv");
    EXPECT_FALSE(FileExists(Dir() + "/early/status/measure-0.csv")) << "the early rows are gone";

    // Each original is hashed once in the run (opened to be hashed: read
    // only, nothing else asked), though three processes record it.
    if (std::system("command -v strace > /dev/null") == 0) {
        // LeakSanitizer cannot run under ptrace.
        const std::string sanitizer = "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" ";
        ASSERT_TRUE(Shell(Dir(), sanitizer + "strace -f -e trace=openat -o opens.txt " + SeqmeterCampaignPath() +
                                     " encode -J 6 seqs.csv configs.csv hashed"));
        for (const char* sequence : kSequences) {
            const std::string opens = ReadFile(Dir() + "/opens.txt");
            // strace may end the line "<unfinished ...>" where threads open at once.
            const std::string hashing = std::string(sequence) + ".y4m\", O_RDONLY|O_CLOEXEC";
            size_t count = 0;
            for (size_t at = opens.find(hashing); at != std::string::npos; at = opens.find(hashing, at + 1))
                if (at + hashing.size() < opens.size() && opens[at + hashing.size()] != '|')
                    ++count;
            EXPECT_EQ(count, 1u) << sequence;
        }
    }

    // The second phase alone: every report made again after every encode.
    ASSERT_TRUE(Shell(Dir(), "rm -r early/reports"));
    ASSERT_EQ(Campaign(Dir(), {"run", "-J", "6", "early/manifest.csv", "early"}).status, 0);
    ASSERT_EQ(Campaign(Dir(), {"table", "early"}).status, 0);
    for (const auto& [name, bytes] : early)
        EXPECT_EQ(ReadFile(Dir() + "/early/" + name), bytes) << name;
    EXPECT_EQ(ReadFile(Dir() + "/early/table.csv"), table);
}

// An encode that cannot be measured is failed as soon as it is made, while
// a slow encode of its sequence is still being made.
TEST_F(CampaignEncode, AMeasuringFailureWaitsForNoOtherEncode)
{
    WriteFile(Dir() + "/one.csv", "sequence,original\nbars,orig/bars.y4m\n");
    WriteFile(Dir() + "/slowly.csv",
              "config,encoder,points\n"
              "garbage,sh -c 'head -c 3000 /dev/zero > $0' {output},1\n"
              "late,sh -c 'sleep 3 && exec ffmpeg -nostdin -v error -i $0 -c:v libx264 -threads 1 -y $1' "
              "{original} {output},1\n");
    TempDir outputs;
    RunLimits limits;
    limits.executable = SeqmeterCampaignPath();
    const StartedRun run = StartSeqmeter(Dir(), outputs.path, {"encode", "-J", "3", "one.csv", "slowly.csv", "slowly"},
                                         limits);
    // The garbage's failure is written while the late encode is still made.
    bool failedEarly = false;
    for (int tries = 0; tries < 250 && !failedEarly; ++tries) {
        const std::string status = ReadFile(Dir() + "/slowly/status/measure-0.json");
        failedEarly = status.find("\"encode\":\"encodes/bars/garbage/1.mkv\"") != std::string::npos &&
                      !FileExists(Dir() + "/slowly/status/encode-1.json");
        usleep(10000);
    }
    const RunOutput ended = FinishSeqmeter(run, limits);
    EXPECT_TRUE(failedEarly);
    EXPECT_EQ(ended.status, 255) << ended.err;
    const nlohmann::json failed = nlohmann::json::parse(ReadFile(Dir() + "/slowly/failed.json"))["failed"];
    ASSERT_EQ(failed.size(), 1u) << failed.dump();
    EXPECT_EQ(failed[0]["encode"], "encodes/bars/garbage/1.mkv");
    EXPECT_TRUE(FileExists(Dir() + "/slowly/reports/bars/late/1.mkv.json"));
}

// A campaign copied with its set, or moved without it, stays current: its
// records and campaign.json name their files relative to OUT beside the
// absolute paths, and its reports name no path of OUT itself.
TEST_F(CampaignEncode, ACampaignCopiedOrMovedStaysCurrent)
{
    WriteFile(Dir() + "/one.csv", "sequence,original,category\nbars,orig/bars.y4m,synthetic\n");
    const std::string absolute = Dir() + "/set-out";
    ASSERT_EQ(Campaign(Dir(), {"encode", "-J", "6", "one.csv", "configs.csv", absolute}).status, 0);
    const nlohmann::json report = nlohmann::json::parse(ReadFile(absolute + "/reports/bars/slow/30.mkv.json"));
    EXPECT_EQ(report["frames"][0]["org_file"], "../orig/bars.y4m");
    EXPECT_EQ(report["frames"][0]["rec_file"], "encodes/bars/slow/30.mkv");
    EXPECT_EQ(ReadFile(absolute + "/campaign.json").find(absolute + "/reports"), std::string::npos);

    // The whole set copied elsewhere, times kept: nothing is made again.
    ASSERT_TRUE(Shell(Dir(), "mkdir copy && cp -a orig one.csv configs.csv set-out copy/"));
    const std::string table = ReadFile(absolute + "/table.csv");
    const auto times = [](const std::string& out) {
        std::map<std::string, int64_t> found;
        for (const char* config : {"fast", "slow"})
            for (const char* point : kPoints)
                for (const char* kind : {"encodes", "reports"}) {
                    const std::string name = std::string(kind) + "/bars/" + config + "/" + point + ".mkv" +
                                             (std::string(kind) == "reports" ? ".json" : "");
                    found[name] = ModificationTime(out + "/" + name);
                }
        return found;
    };
    const std::map<std::string, int64_t> before = times(Dir() + "/copy/set-out");
    ASSERT_EQ(Campaign(Dir() + "/copy", {"encode", "-J", "6", "one.csv", "configs.csv", "set-out"}).status, 0);
    EXPECT_EQ(times(Dir() + "/copy/set-out"), before) << "the copy's encodes and reports are current";
    EXPECT_EQ(ReadFile(Dir() + "/copy/set-out/table.csv"), table);

    // OUT alone copied deeper, its set where it was: nothing is made again.
    ASSERT_TRUE(Shell(Dir(), "mkdir -p deep/er && cp -a set-out deep/er/"));
    // Its reports take the original's new path in their records, their
    // frames as they were measured.
    std::map<std::string, int64_t> deep = times(Dir() + "/deep/er/set-out");
    ASSERT_EQ(Campaign(Dir(), {"encode", "-J", "6", "one.csv", "configs.csv", "deep/er/set-out"}).status, 0);
    std::map<std::string, int64_t> again = times(Dir() + "/deep/er/set-out");
    std::erase_if(deep, [](const auto& entry) { return entry.first.rfind("reports/", 0) == 0; });
    std::erase_if(again, [](const auto& entry) { return entry.first.rfind("reports/", 0) == 0; });
    EXPECT_EQ(again, deep) << "the deeper copy's encodes are current";
    const nlohmann::json kept = nlohmann::json::parse(ReadFile(Dir() + "/deep/er/set-out/reports/bars/slow/30.mkv.json"));
    EXPECT_EQ(kept["frames"], report["frames"]) << "measured once";
    EXPECT_EQ(kept["summary"]["campaign"]["original"]["path"], "../../../orig/bars.y4m");
    EXPECT_EQ(ReadFile(Dir() + "/deep/er/set-out/table.csv"), table);

    // The first gone, the copy's table reads its own manifest and files.
    ASSERT_TRUE(Shell(Dir(), "mv set-out set-out-gone"));
    const RunOutput copied = Campaign(Dir() + "/copy", {"table", "set-out"});
    EXPECT_EQ(copied.status, 0) << copied.err;
    EXPECT_EQ(ReadFile(Dir() + "/copy/set-out/table.csv"), table);

    // OUT moved without its set: its files are found where they were.
    ASSERT_TRUE(Shell(Dir(), "mkdir -p far/away && mv set-out-gone far/away/set-out"));
    const RunOutput moved = Campaign(Dir(), {"table", "far/away/set-out"});
    EXPECT_EQ(moved.status, 0) << moved.err;
    EXPECT_EQ(ReadFile(Dir() + "/far/away/set-out/table.csv"), table);
}

#endif

}  // namespace
