// What a campaign measures is what its manifest names, as it is now: a
// report of a changed input is never read, an encode must show every frame
// of its original, and the manifest's columns are each read or named.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "campaign/campaign_material.h"
#include "campaign/files/file_digests.h"

namespace {

#ifdef SEQMETER_DECODING

using CampaignInputs = SmallTestSet;

nlohmann::json Failed(const std::string& out)
{
    return nlohmann::json::parse(ReadFile(out + "/failed.json"))["failed"];
}

TEST_F(CampaignInputs, AReportOfAChangedInputIsNeverRead)
{
    // Its own copy of the material, which it damages.
    const std::string dir = Dir() + "/changed";
    ASSERT_TRUE(Shell(Dir(), "mkdir changed && cp -a orig enc m.csv changed/"));
    ASSERT_EQ(Campaign(dir, {"run", "m.csv", "out"}).status, 0);
    const std::string report36 = dir + "/out/reports/a/y/y_36.mkv.json";
    const std::string report30 = dir + "/out/reports/a/y/y_30.mkv.json";
    const std::string report24 = dir + "/out/reports/a/y/y_24.mkv.json";
    const int64_t time24 = ModificationTime(report24);

    // A copy of the whole test set, times kept, keeps its reports.
    ASSERT_TRUE(Shell(dir, "mkdir copy && cp -a orig enc m.csv out copy/"));
    const RunOutput copied = Campaign(dir, {"run", "copy/m.csv", "copy/out"});
    ASSERT_EQ(copied.status, 0) << copied.err;
    EXPECT_EQ(ModificationTime(dir + "/copy/out/reports/a/y/y_24.mkv.json"), time24);

    // An encode replaced by a damaged file: the table will not read its old
    // report, and the next run removes it before failing to measure it.
    ASSERT_TRUE(Shell(dir, "head -c 9000 enc/y_42.mkv > enc/y_36.mkv"));
    const RunOutput stale = Campaign(dir, {"table", "-c", "y", "out"});
    EXPECT_EQ(stale.status, 0);
    EXPECT_NE(stale.out.find("\n[1] stale: enc/y_36.mkv changed since it was measured\n"), std::string::npos)
        << stale.out;
    EXPECT_EQ(stale.err,
              "Sequence a has no BD-rate in 1 of 1 cells: y psnr:y pchip: stale: enc/y_36.mkv changed since it was "
              "measured\n");
    const RunOutput failing = Campaign(dir, {"run", "m.csv", "out"});
    EXPECT_EQ(failing.status, 255);
    EXPECT_FALSE(FileExists(report36)) << "a failed measurement leaves no report";
    ASSERT_EQ(Failed(dir + "/out").size(), 1u);
    EXPECT_EQ(Failed(dir + "/out")[0]["encode"], "enc/y_36.mkv");
    EXPECT_EQ(ModificationTime(report24), time24) << "the others are kept";
    const RunOutput failedTable = Campaign(dir, {"table", "-c", "y", "out"});
    EXPECT_NE(failedTable.out.find("n/a [1]"), std::string::npos) << failedTable.out;
    EXPECT_NE(failedTable.out.find("\n[1] failed: enc/y_36.mkv: "), std::string::npos) << failedTable.out;

    // Bytes changed in place, size and time put back: only the content hash
    // tells, and the run measures that encode again.
    const std::string hashBefore =
        nlohmann::json::parse(ReadFile(report30))["summary"]["campaign"]["encode"]["xxh3_128"];
    ASSERT_TRUE(Shell(dir, "touch -r enc/y_30.mkv when && head -c 4000 /dev/zero | dd of=enc/y_30.mkv bs=1 "
                             "seek=3000 conv=notrunc && touch -r when enc/y_30.mkv"));
    Campaign(dir, {"run", "m.csv", "out"});
    if (FileExists(report30)) {
        EXPECT_NE(nlohmann::json::parse(ReadFile(report30))["summary"]["campaign"]["encode"]["xxh3_128"], hashBefore);
    } else {
        const nlohmann::json failed = Failed(dir + "/out");
        EXPECT_TRUE(std::any_of(failed.begin(), failed.end(),
                                [](const nlohmann::json& f) { return f["encode"] == "enc/y_30.mkv"; }))
            << failed;
    }
    EXPECT_EQ(ModificationTime(report24), time24);
}

TEST_F(CampaignInputs, AnEncodeMustShowEveryFrameOfItsOriginal)
{
    const std::string x264 = " -c:v libx264 -threads 1 -preset ultrafast ";
    ASSERT_TRUE(Shell(Dir(), std::string(kFfmpeg) + "-i orig/a.y4m -frames:v 10" + x264 + "enc/short.mkv"));
    ASSERT_TRUE(Shell(Dir(), std::string(kFfmpeg) + "-i orig/a.y4m -frames:v 15" + x264 + "enc/half.264"));
    ASSERT_TRUE(Shell(Dir(), std::string(kFfmpeg) + "-f lavfi -i testsrc2=size=176x144:rate=25 -frames:v 40" + x264 +
                                 "enc/long.mkv"));
    ASSERT_TRUE(Shell(Dir(), std::string(kFfmpeg) + "-i orig/a.y4m -vf \"select='not(eq(n,20))',setpts=N/25/TB\"" +
                                 x264 + "enc/drop.mkv"));
    struct Case {
        const char* encode;
        const char* frames;  // the manifest's frames column; empty: every frame
        const char* message;  // the failure; empty: measured
    };
    const Case cases[] = {
        {"enc/short.mkv", "", "Encode enc/short.mkv has 10 frames, its original 30"},
        {"enc/half.264", "", "Encode enc/half.264 has 15 frames, its original 30"},
        {"enc/long.mkv", "", "Encode enc/long.mkv has 40 frames, its original 30"},
        {"enc/drop.mkv", "", "Encode enc/drop.mkv has 29 frames, its original 30"},
        {"enc/short.mkv", "20", "Encode enc/short.mkv has 10 frames, fewer than the 20 the manifest measures"},
        {"enc/x_24.mkv", "40", "Original orig/a.y4m has 30 frames, fewer than the 40 the manifest measures"},
        {"enc/long.mkv", "20", ""},
        {"enc/x_24.mkv", "30", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.encode) + " frames " + c.frames);
        WriteFile(Dir() + "/len.csv", std::string("sequence,config,original,encode,frames\na,x,orig/a.y4m,") +
                                          c.encode + "," + c.frames + "\n");
        ASSERT_TRUE(Shell(Dir(), "rm -rf lenout"));
        const RunOutput run = Campaign(Dir(), {"run", "len.csv", "lenout"});
        const std::string report = Dir() + "/lenout/reports/a/x/" + std::string(c.encode).substr(4) + ".json";
        if (*c.message == '\0') {
            ASSERT_EQ(run.status, 0) << run.err;
            const nlohmann::json frames = nlohmann::json::parse(ReadFile(report))["frames"];
            EXPECT_EQ(frames.size(), static_cast<size_t>(std::stoi(c.frames)));
            continue;
        }
        EXPECT_EQ(run.status, 255);
        EXPECT_EQ(run.err, "Error: 1 encode failed: see lenout/failed.json\n");
        ASSERT_EQ(Failed(Dir() + "/lenout").size(), 1u);
        EXPECT_EQ(Failed(Dir() + "/lenout")[0]["message"], c.message);
        EXPECT_FALSE(FileExists(report));
    }
}

TEST_F(CampaignInputs, AFailureIsTheSameAtEveryThreadCountAndOnResume)
{
    // 40 bytes overwritten in each of the encode's frames after its first.
    std::string bytes = ReadFile(Dir() + "/enc/y_24.mkv");
    for (size_t at = 2000; at + 40 < bytes.size(); at += 1500)
        for (size_t i = at; i < at + 40; ++i)
            bytes[i] = static_cast<char>(i * 131);
    WriteFile(Dir() + "/enc/damaged.mkv", bytes);
    std::string manifest = ReadFile(Dir() + "/m.csv");
    manifest.replace(manifest.find("enc/y_24.mkv"), 12, "enc/damaged.mkv");
    WriteFile(Dir() + "/d.csv", manifest);
    ASSERT_EQ(Campaign(Dir(), {"run", "-t", "1", "d.csv", "one"}).status, 255);
    const std::string failed = ReadFile(Dir() + "/one/failed.json");
    EXPECT_NE(failed.find("enc/damaged.mkv"), std::string::npos) << failed;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "-t 8" : "-t 8, resumed with the damaged encode alone");
        ASSERT_EQ(Campaign(Dir(), {"run", "-t", "8", "d.csv", "eight"}).status, 255);
        EXPECT_EQ(ReadFile(Dir() + "/eight/failed.json"), failed);
    }
}

TEST_F(CampaignInputs, ColumnsTheCampaignDoesNotReadAreNamed)
{
    WriteFile(Dir() + "/w.csv", "sequence,config,original,encode,catgory,rates\na,x,orig/a.y4m,enc/x_24.mkv,sport,1\n");
    const RunOutput run = Campaign(Dir(), {"run", "w.csv", "wout"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "Manifest w.csv: column catgory is not one seqmeter-campaign reads\n"
                       "Manifest w.csv: column rates is not one seqmeter-campaign reads\n");
}

TEST_F(CampaignInputs, ProgressShowsOnATerminalOnly)
{
    if (std::system("command -v script > /dev/null") != 0)
        GTEST_SKIP() << "script(1) gives the run a terminal";
    std::string command = "(script -qec \"'";
    command += SeqmeterCampaignPath();
    command += "' run m.csv tty\" /dev/null > tty.txt)";
    ASSERT_TRUE(Shell(Dir(), command));
    const std::string shown = ReadFile(Dir() + "/tty.txt");
    EXPECT_NE(shown.find("\rMeasured 8 of 8 encodes\033[K"), std::string::npos) << shown;
    EXPECT_EQ(shown.substr(shown.size() - 4), "\r\033[K") << "the line is cleared at the end";
    const RunOutput logged = Campaign(Dir(), {"run", "m.csv", "log"});
    EXPECT_EQ(logged.err, "");
}

// A report's run settings (its VMAF model, its scaling filter) are the
// run's to compare: the table, which knows neither, reads it as current.
TEST_F(CampaignInputs, TheTableReadsAReportOfAnyModel)
{
    const std::string dir = Dir() + "/model";
    ASSERT_TRUE(Shell(Dir(), "mkdir model && cp -a orig enc m.csv model/"));
    ASSERT_EQ(Campaign(dir, {"run", "m.csv", "out"}).status, 0);
    const std::string path = dir + "/out/reports/a/y/y_30.mkv.json";
    std::string report = ReadFile(path);
    const std::string metrics = ",\"metrics\":\"psnr\"";
    ASSERT_NE(report.find(metrics), std::string::npos);
    report.replace(report.find(metrics), metrics.size(), metrics + ",\"vmaf_model\":\"vmaf_v0.6.1\"");
    WriteFile(path, report);
    const RunOutput table = Campaign(dir, {"table", "-c", "y", "out"});
    EXPECT_EQ(table.status, 0);
    EXPECT_EQ(table.out.find("stale"), std::string::npos) << table.out;
}

// The MD5 names a bitstream, as the conditions' sheets take it: a decoded
// reconstruction (.y4m) has none, each encoded file the one md5sum gives.
TEST_F(CampaignInputs, OnlyBitstreamsHaveAnMd5)
{
    ASSERT_TRUE(Shell(Dir(), std::string(kFfmpeg) + "-i enc/x_30.mkv -pix_fmt yuv420p mixed_30.y4m"));
    WriteFile(Dir() + "/mixed.csv", "sequence,config,original,encode,rate\na,x,orig/a.y4m,enc/x_24.mkv,\n"
                                    "a,x,orig/a.y4m,mixed_30.y4m,100\n");
    ASSERT_EQ(Campaign(Dir(), {"run", "mixed.csv", "mixed"}).status, 0);
    const nlohmann::json raw = nlohmann::json::parse(ReadFile(Dir() + "/mixed/reports/a/x/mixed_30.y4m.json"));
    EXPECT_FALSE(raw["summary"]["campaign"]["encode"].contains("md5")) << raw["summary"]["campaign"].dump();
    const nlohmann::json encoded = nlohmann::json::parse(ReadFile(Dir() + "/mixed/reports/a/x/x_24.mkv.json"));
    ASSERT_TRUE(Shell(Dir(), "{ md5sum enc/x_24.mkv | cut -c1-32 > x_24.md5; }"));
    EXPECT_EQ(encoded["summary"]["campaign"]["encode"]["md5"].get<std::string>() + "\n", ReadFile(Dir() + "/x_24.md5"));
}

int64_t FileSize(const std::string& path)
{
    return static_cast<int64_t>(ReadFile(path).size());
}

// The bytes strace saw read from each file whose path ends in suffix:
// reads that strace splits where threads read at once are put together
// by their process.
int64_t BytesReadOf(const std::string& trace, const std::string& suffix)
{
    std::map<std::string, bool> pending;  // by process: its unfinished read is of the file
    int64_t bytes = 0;
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        const std::string process = line.substr(0, line.find(' '));
        const size_t resumed = line.find("<... ");
        bool ofFile = line.find(suffix + ">,") != std::string::npos;
        if (resumed != std::string::npos) {
            ofFile = pending[process];
            pending[process] = false;
        } else if (line.find("<unfinished ...>") != std::string::npos) {
            pending[process] = ofFile;
            continue;
        }
        const size_t equals = line.rfind(") = ");
        if (ofFile && equals != std::string::npos)
            bytes += std::stoll(line.substr(equals + 4));
    }
    return bytes;
}

// A job hashes what it measures from the reads that measure it: each raw
// or YUV4MPEG2 file is read once (the original once for each encode
// measured against it), and the hashes recorded are the files' own.
TEST_F(CampaignInputs, HashesComeFromTheMeasuringReads)
{
    if (std::system("command -v strace > /dev/null") != 0)
        GTEST_SKIP() << "strace is not installed";
    ASSERT_TRUE(Shell(Dir(), std::string(kFfmpeg) + "-i enc/y_30.mkv -pix_fmt yuv420p read_30.y4m"));
    WriteFile(Dir() + "/read.csv", "sequence,config,original,encode,rate\na,x,orig/a.y4m,read_30.y4m,100\n");
    const std::string sanitizer = "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" ";
    ASSERT_TRUE(Shell(Dir(), sanitizer + "strace -f -y -e trace=read,pread64 -o reads.txt " + SeqmeterCampaignPath() +
                                 " run read.csv read"));
    const std::string trace = ReadFile(Dir() + "/reads.txt");
    for (const char* file : {"read_30.y4m", "orig/a.y4m"}) {
        SCOPED_TRACE(file);
        const int64_t size = FileSize(Dir() + "/" + file);
        EXPECT_GE(BytesReadOf(trace, file), size);
        EXPECT_LT(BytesReadOf(trace, file), size + size / 10) << "read once";
    }
    const nlohmann::json record =
        nlohmann::json::parse(ReadFile(Dir() + "/read/reports/a/x/read_30.y4m.json"))["summary"]["campaign"];
    EXPECT_EQ(record["encode"]["xxh3_128"], ContentHash(Dir() + "/read_30.y4m"));
    EXPECT_EQ(record["original"]["xxh3_128"], ContentHash(Dir() + "/orig/a.y4m"));
    // A run that stops before the ends reads the rest for the hashes.
    WriteFile(Dir() + "/part.csv", "sequence,config,original,encode,rate,frames\na,x,orig/a.y4m,read_30.y4m,100,3\n");
    ASSERT_EQ(Campaign(Dir(), {"run", "part.csv", "part"}).status, 0);
    const nlohmann::json part =
        nlohmann::json::parse(ReadFile(Dir() + "/part/reports/a/x/read_30.y4m.json"))["summary"]["campaign"];
    EXPECT_EQ(part["encode"]["xxh3_128"], record["encode"]["xxh3_128"]);
    EXPECT_EQ(part["original"]["xxh3_128"], record["original"]["xxh3_128"]);
}

#endif  // the encodes are decoded inside

}  // namespace
