// libvmaf's metrics through seqmeter against libvmaf's own command, as a
// black box, on the same frames: every frame's value and every pooled
// figure to the digits both print, at one thread, with libvmaf's threads and
// in stretches; and the refusals.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "run_harness.h"

namespace {

#if defined(SEQMETER_VMAF_FOUND) && defined(SEQMETER_VMAF_COMMAND)

// Makes clips with FFmpeg in a temporary folder, measures them with seqmeter and holds the figures
// against a reference. That reference is mostly libvmaf's own command, for gray frames a small
// program on libvmaf's interface, and elsewhere another seqmeter run that must agree. RunCommand
// and RunSeqmeterReport turn two differently shaped JSON reports into Yardsticks of the same
// order, so that these compare directly. The comparisons are compiled when both libvmaf and its
// command were found; of the two LibraryModule tests, the build gets the one that fits whether
// libvmaf was found.
bool Shell(const std::string& dir, const std::string& command)
{
    return std::system(("cd '" + dir + "' && " + command + " > /dev/null 2>&1").c_str()) == 0;
}

// The options reach only the first ffmpeg of a pipeline, which is why the commands below spell
// them out again after a pipe. -nostdin stops FFmpeg from taking key presses from standard input,
// and -y lets it overwrite a file without asking.
std::string Ffmpeg(const std::string& arguments)
{
    return "ffmpeg -nostdin -v error -y " + arguments;
}

// Both sides of a comparison pass through here, so values are compared as text at six decimals:
// 48.1308036 becomes 48.130804, and a difference further down doesn't count.
std::string Six(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.6f", value);
    return text;
}


// libvmaf's metrics but CIEDE2000, which takes libvmaf some 100 ms a 360p
// frame: the pairs are measured with these, and one small pair with it.
constexpr const char* kMostMetrics = "vmaf,vmaf_neg,psnr_hvs,cambi";

// Each value of a report's frame or summary entry, under the name libvmaf's
// command gives it.
struct NamedValue {
    const char* command;
    // Serves twice: as the word looked for in the list given to -m, and as the key in seqmeter's
    // report.
    const char* metric;
    const char* column;  // of psnr_hvs; null for the others
};
// The order of the rows is the order of the values in both Yardsticks. PSNR-HVS takes four rows
// because the command writes four flat names where seqmeter nests the columns y, u, v and all
// under one key.
const NamedValue kNamedValues[] = {
    {"vmaf", "vmaf", nullptr},         {"vmaf_neg", "vmaf_neg", nullptr},    {"psnr_hvs_y", "psnr_hvs", "y"},
    {"psnr_hvs_cb", "psnr_hvs", "u"},  {"psnr_hvs_cr", "psnr_hvs", "v"},     {"psnr_hvs", "psnr_hvs", "all"},
    {"ciede2000", "ciede2000", nullptr}, {"cambi", "cambi", nullptr},
};

// The values of the metrics asked for, in one order: each frame's, then
// each metric's mean, harmonic mean, min and max, as both print them.
struct Yardstick {
    // One row for each frame, holding one text for each value asked for, in the order of
    // kNamedValues.
    std::vector<std::vector<std::string>> frames;
    // Four texts in a row for each value asked for. kMostMetrics asks for seven values (PSNR-HVS
    // counts as four), which makes 28 texts; the second value's min is at 1 * 4 + 2 = 6.
    std::vector<std::string> pooled;
};

// The commas put around both the list and the name make this a match of whole words: vmaf is not
// found in ",vmaf_neg,cambi,", although vmaf_neg begins with it.
bool Asked(const std::string& metrics, const NamedValue& value)
{
    return ("," + metrics + ",").find(std::string(",") + value.metric + ",") != std::string::npos;
}

// Both VMAF models are measured whatever metrics says, and Asked then picks the values that go
// into the yardstick. The name given to the second model makes the command write its score under
// vmaf_neg, the key that kNamedValues looks up.
Yardstick RunCommand(const std::string& dir, const std::string& inputs, const std::string& metrics)
{
    std::string command = std::string(SEQMETER_VMAF_COMMAND) + " " + inputs +
                          " -q --json -o vmaf.json -m version=vmaf_v0.6.1 -m version=vmaf_v0.6.1neg:name=vmaf_neg";
    // These are the command's feature names, looked for as parts of the list: ciede is found
    // within ciede2000, so one word serves for the search and for the option.
    for (const char* feature : {"psnr_hvs", "ciede", "cambi"})
        if (metrics.find(feature) != std::string::npos)
            command += std::string(" --feature ") + feature;
    // An EXPECT, since GoogleTest's fatal assertions can only stand in a function that returns
    // void.
    EXPECT_TRUE(Shell(dir, command)) << command;
    const nlohmann::json document = nlohmann::json::parse(ReadFile(dir + "/vmaf.json"));
    Yardstick yardstick;
    for (const nlohmann::json& frame : document["frames"]) {
        auto& values = yardstick.frames.emplace_back();
        for (const NamedValue& value : kNamedValues)
            if (Asked(metrics, value))
                values.push_back(Six(frame["metrics"][value.command].get<double>()));
    }
    for (const NamedValue& value : kNamedValues)
        for (const char* figure : {"mean", "harmonic_mean", "min", "max"})
            if (Asked(metrics, value))
                yardstick.pooled.push_back(Six(document["pooled_metrics"][value.command][figure].get<double>()));
    return yardstick;
}

// Returns a reference into entry, which must outlive it. The key has to be there: nlohmann's
// operator[] on a const object doesn't add a missing one, and its behaviour is then undefined.
const nlohmann::json& ReportValue(const nlohmann::json& entry, const NamedValue& value)
{
    return value.column != nullptr ? entry[value.metric][value.column] : entry[value.metric];
}

// The summary gives PSNR-HVS's figures by column under each, as PSNR's.
const nlohmann::json& PooledValue(const nlohmann::json& summary, const NamedValue& value, const char* figure)
{
    // The figure comes before the column here: a summary has psnr_hvs, mean, y, where a frame's
    // entry has psnr_hvs, y.
    return value.column != nullptr ? summary[value.metric][figure][value.column] : summary[value.metric][figure];
}

// seqmeter's report of the pair, as the yardstick holds the command's.
Yardstick RunSeqmeterReport(const std::string& dir, std::vector<std::string> words, const std::string& metrics)
{
    words.insert(words.end(), {"-j", "report.json"});
    const RunOutput run = RunSeqmeter(dir, words);
    EXPECT_EQ(run.status, 0) << run.err;
    Yardstick yardstick;
    // A failed run may have left no report to parse. The empty yardstick returned instead can't
    // equal the command's, which the caller has checked to hold frames.
    if (run.status != 0)
        return yardstick;
    const nlohmann::json report = nlohmann::json::parse(ReadFile(dir + "/report.json"));
    for (const nlohmann::json& frame : report["frames"]) {
        auto& values = yardstick.frames.emplace_back();
        for (const NamedValue& value : kNamedValues)
            if (Asked(metrics, value))
                values.push_back(Six(ReportValue(frame, value).get<double>()));
    }
    for (const NamedValue& value : kNamedValues)
        for (const char* figure : {"mean", "harmonic_mean", "min", "max"})
            if (Asked(metrics, value))
                yardstick.pooled.push_back(Six(PooledValue(report["summary"], value, figure).get<double>()));
    return yardstick;
}

// GoogleTest builds a new fixture for each test, so each has a folder of its own and names such as
// org.y4m can be used again with other contents.
class LibraryMetrics : public testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp keeps the test's body from running, so a machine without FFmpeg reports
        // these tests as skipped, not as failed.
        if (std::system("command -v ffmpeg > /dev/null") != 0)
            GTEST_SKIP() << "FFmpeg makes this test's material";
    }

    // Runs in the test's folder, so commands name their files without a path. A failure is
    // reported with the command's text and ends Make itself, not the test that called it.
    void Make(const std::string& command) { ASSERT_TRUE(Shell(dir_.path, Ffmpeg(command))) << command; }

    TempDir dir_;
};

// The command measures each pair once. seqmeter then measures it five times against that one
// yardstick: once at one thread, and at 3 and at 8 threads both with and without a metric of its
// own beside libvmaf's.
TEST_F(LibraryMetrics, EveryValueIsThatOfLibvmafsCommand)
{
    const std::string source = "-f lavfi -i testsrc2=size=640x360:rate=25 ";
    Make(source + "-frames:v 40 -pix_fmt yuv420p org.y4m");
    Make("-i org.y4m -c:v libx264 -crf 35 x264.mkv");
    // The encode and its decoded frames are both kept: the command reads the .y4m, while one of
    // the pairs below gives seqmeter the .mkv to decode itself.
    Make("-i x264.mkv -pix_fmt yuv420p x264.y4m");
    // Two stretches, decoded ahead of libvmaf's context at -t 8.
    Make("-i org.y4m -c:v libx264 -crf 35 -bf 3 -g 10 x264g10.mkv");
    Make("-i x264g10.mkv -pix_fmt yuv420p x264g10.y4m");
    // FFmpeg writes .y4m files of more than 8 bits only with -strict -1, as they go beyond the
    // format's standard pixel formats.
    Make(source + "-frames:v 20 -pix_fmt yuv420p10le -strict -1 org10.y4m");
    Make("-i org10.y4m -c:v libx265 -crf 35 -x265-params log-level=none -f matroska - | ffmpeg -nostdin -v error -y "
         "-i - -pix_fmt yuv420p10le -strict -1 x265.y4m");
    Make(source + "-frames:v 20 -pix_fmt yuv444p org444.y4m");
    Make("-i org444.y4m -c:v libx264 -crf 35 -pix_fmt yuv444p -f matroska - | ffmpeg -nostdin -v error -y -i - "
         "-pix_fmt yuv444p rec444.y4m");
    // A scene cut: two sources one after the other.
    Make("-f lavfi -t 0.6 -i testsrc2=size=640x360:rate=25 -f lavfi -t 0.6 -i mandelbrot=size=640x360:rate=25 "
         "-filter_complex [0][1]concat=n=2 -pix_fmt yuv420p cut.y4m");
    Make("-i cut.y4m -c:v libx264 -crf 35 -f matroska - | ffmpeg -nostdin -v error -y -i - -pix_fmt yuv420p "
         "cut_rec.y4m");
    Make("-f lavfi -i testsrc2=size=1920x1080:rate=25 -frames:v 4 -pix_fmt yuv420p big.y4m");
    Make("-i big.y4m -c:v libx264 -crf 35 -f matroska - | ffmpeg -nostdin -v error -y -i - -pix_fmt yuv420p "
         "big_rec.y4m");
    Make("-f lavfi -i testsrc2=size=176x144:rate=25 -frames:v 20 -pix_fmt yuv420p small.y4m");
    Make("-i small.y4m -c:v libx264 -crf 35 -f matroska - | ffmpeg -nostdin -v error -y -i - -pix_fmt yuv420p "
         "small_rec.y4m");
    // 8-bit 4:2:2, which the command's .y4m reader refuses: raw files.
    Make("-i org.y4m -frames:v 20 -pix_fmt yuv422p -f rawvideo org422.yuv");
    // Both 4:2:2 files are converted from 4:2:0 frames. That is enough here, since the command and
    // seqmeter read the same bytes.
    Make("-i x264.y4m -frames:v 20 -pix_fmt yuv422p -f rawvideo rec422.yuv");
    // A list that repeats and drops original frames: the command is given
    // the original's frames in the list's order.
    Make("-i org.y4m -f rawvideo org.yuv");
    // Twelve frames, one for each entry of the list below.
    Make("-i x264.y4m -frames:v 12 -f rawvideo rec.yuv");
    // Entry n is the original frame that reconstructed frame n is measured against. Frame 0 comes
    // twice and 4 three times, frames 2, 5, 6 and 11 are dropped, and 8 after 9 steps backwards.
    const std::vector<int> listed = {0, 0, 1, 3, 4, 4, 4, 7, 9, 8, 10, 12};
    const std::string original = ReadFile(dir_.path + "/org.yuv");
    // 8-bit 4:2:0: a full plane of Y and two chroma planes of a quarter each, 230400 * 3 / 2 =
    // 345600 bytes. Frame 3 therefore starts at byte 1036800.
    const size_t frameBytes = 640 * 360 * 3 / 2;
    std::string inListOrder;
    std::string list;
    // Builds the same choice in two forms: the repeated frames themselves for the command, and one
    // frame number a line for seqmeter's -l.
    for (const int frame : listed) {
        inListOrder += original.substr(static_cast<size_t>(frame) * frameBytes, frameBytes);
        list += std::to_string(frame) + "\n";
    }
    WriteFile(dir_.path + "/listed.yuv", inListOrder);
    WriteFile(dir_.path + "/list.txt", list);
    struct Pair {
        const char* name;
        std::string command;  // the command's inputs
        // The second word must be the original's file name: the loop below tells the QCIF pair by
        // it.
        std::vector<std::string> seqmeter;
        // Chooses what the command is asked for as well as what is compared from both reports.
        const char* metrics;
    };
    const std::vector<Pair> pairs = {
        {"360p x264", "-r org.y4m -d x264.y4m", {"-s", "org.y4m", "-r", "x264.y4m"}, kMostMetrics},
        {"360p x264 decoded inside", "-r org.y4m -d x264.y4m", {"-s", "org.y4m", "-r", "x264.mkv"}, kMostMetrics},
        {"360p x264 decoded inside, in stretches", "-r org.y4m -d x264g10.y4m",
         {"-s", "org.y4m", "-r", "x264g10.mkv"}, kMostMetrics},
        {"10-bit x265", "-r org10.y4m -d x265.y4m", {"-s", "org10.y4m", "-r", "x265.y4m"}, kMostMetrics},
        {"4:4:4", "-r org444.y4m -d rec444.y4m", {"-s", "org444.y4m", "-r", "rec444.y4m"}, kMostMetrics},
        {"a scene cut", "-r cut.y4m -d cut_rec.y4m", {"-s", "cut.y4m", "-r", "cut_rec.y4m"}, kMostMetrics},
        {"1080p", "-r big.y4m -d big_rec.y4m", {"-s", "big.y4m", "-r", "big_rec.y4m"}, kMostMetrics},
        {"8-bit 4:2:2", "-r org422.yuv -d rec422.yuv -w 640 -h 360 -p 422 -b 8",
         {"-s", "org422.yuv", "-r", "rec422.yuv", "-f", "640x360:yuv422p"}, kMostMetrics},
        {"a list", "-r listed.yuv -d rec.yuv -w 640 -h 360 -p 420 -b 8",
         {"-s", "org.yuv", "-r", "rec.yuv", "-f", "640x360", "-l", "list.txt"}, kMostMetrics},
        // CAMBI takes no frame as small as QCIF.
        {"QCIF, CIEDE2000", "-r small.y4m -d small_rec.y4m", {"-s", "small.y4m", "-r", "small_rec.y4m"},
         "vmaf,vmaf_neg,psnr_hvs,ciede2000"},
    };
    for (const Pair& pair : pairs) {
        SCOPED_TRACE(pair.name);
        const Yardstick expected = RunCommand(dir_.path, pair.command, pair.metrics);
        // Without this, two empty yardsticks would be equal and the pair would pass with nothing
        // measured.
        ASSERT_FALSE(expected.frames.empty());
        for (const char* threads : {"1", "3", "8"}) {
            SCOPED_TRACE(std::string("-t ") + threads);
            // With MS-SSIM beside them, libvmaf's metrics are measured in
            // stretches of contexts; without, in one on libvmaf's threads
            // (at one thread, the two are one).
            // (MS-SSIM takes no frame as small as QCIF: SSIM goes there.)
            const std::string beside = pair.seqmeter[1] == "small.y4m" ? "ssim," : "msssim,";
            for (const std::string& metrics : {std::string(pair.metrics), beside + pair.metrics}) {
                // threads is a plain character pointer, so it is compared through a std::string,
                // by its text and not its address.
                if (threads == std::string("1") && metrics != pair.metrics)
                    continue;
                std::vector<std::string> words = {"-a", "0", "-b", "-1", "-m", metrics, "-t", threads};
                words.insert(words.end(), pair.seqmeter.begin(), pair.seqmeter.end());
                // Gets the pair's metrics, not the longer list given to -m: the yardstick holds
                // libvmaf's values alone.
                const Yardstick measured = RunSeqmeterReport(dir_.path, words, pair.metrics);
                EXPECT_EQ(measured.frames, expected.frames) << metrics;
                EXPECT_EQ(measured.pooled, expected.pooled) << metrics;
            }
        }
    }
}

#ifdef SEQMETER_VMAF_MODEL_FILE
// Models whose motion options widen its reach, in files: split over
// stretches, each is what the command measures in one context.
TEST_F(LibraryMetrics, ModelFilesReachAsFarAsTheirMotionOptions)
{
    Make("-f lavfi -i testsrc2=size=320x180:rate=25 -frames:v 50 -pix_fmt yuv420p org.y4m");
    Make("-i org.y4m -c:v libx264 -crf 38 -f matroska - | ffmpeg -nostdin -v error -y -i - -pix_fmt yuv420p rec.y4m");
    // The variants differ from this model only in their feature options, so its features and
    // trained parameters stay the same throughout.
    const nlohmann::json base = nlohmann::json::parse(ReadFile(SEQMETER_VMAF_MODEL_FILE));
    const std::vector<std::pair<const char*, nlohmann::json>> variants = {
        {"five", {{"motion_five_frame_window", true}}},
        {"average", {{"motion_moving_average", true}}},
        {"both", {{"motion_five_frame_window", true}, {"motion_moving_average", true}, {"motion_max_val", 18.0}}},
        {"unknown", {{"motion_force_zero", true}}},
    };
    for (const auto& [name, motionOptions] : variants) {
        SCOPED_TRACE(name);
        // A fresh copy for each variant, so that no options carry over from the one before.
        nlohmann::json model = base;
        nlohmann::json& dict = model["model_dict"];
        // The options are matched to feature_names by position, so each feature gets an entry, an
        // empty object where it has no options. Every feature with motion in its name gets the
        // variant's options.
        dict["feature_opts_dicts"] = nlohmann::json::array();
        for (const nlohmann::json& feature : dict["feature_names"])
            dict["feature_opts_dicts"].push_back(feature.get<std::string>().find("motion") != std::string::npos
                                                     ? motionOptions
                                                     : nlohmann::json::object());
        const std::string file = std::string(name) + ".json";
        WriteFile(dir_.path + "/" + file, model.dump());
        ASSERT_TRUE(Shell(dir_.path, std::string(SEQMETER_VMAF_COMMAND) + " -r org.y4m -d rec.y4m -q --json -o c.json "
                                                                           "--model path=" + file));
        const nlohmann::json command = nlohmann::json::parse(ReadFile(dir_.path + "/c.json"));
        for (const char* threads : {"1", "3", "8"}) {
            SCOPED_TRACE(threads);
            // MS-SSIM is asked for beside VMAF so that the runs on several threads split the
            // frames over stretches, where a context that starts too late for the model's motion
            // window would show in the values.
            const RunOutput run = RunSeqmeter(dir_.path, {"-a", "0", "-b", "-1", "-s", "org.y4m", "-r", "rec.y4m", "-m",
                                                          "msssim,vmaf", "-V", file, "-t", threads, "-j", "r.json"});
            ASSERT_EQ(run.status, 0) << run.err;
            const nlohmann::json report = nlohmann::json::parse(ReadFile(dir_.path + "/r.json"));
            // Fatal, as the loop below indexes both lists by the command's frame count.
            ASSERT_EQ(report["frames"].size(), command["frames"].size());
            for (size_t i = 0; i < command["frames"].size(); ++i)
                EXPECT_EQ(Six(report["frames"][i]["vmaf"].get<double>()),
                          Six(command["frames"][i]["metrics"]["vmaf"].get<double>()))
                    << "frame " << i;
            EXPECT_EQ(Six(report["summary"]["vmaf"]["mean"].get<double>()),
                      Six(command["pooled_metrics"]["vmaf"]["mean"].get<double>()));
        }
    }
}
#endif

// With MS-SSIM beside libvmaf's metrics, -t 8 measures in stretches of
// contexts, each through sides of its own: its report is one context's,
// byte for byte, what follows the last frames measured included.
TEST_F(LibraryMetrics, StretchesOfContextsWriteTheOneContextsReport)
{
    Make("-f lavfi -i testsrc2=size=320x180:rate=25 -frames:v 40 -pix_fmt yuv420p o.y4m");
    Make("-i o.y4m -c:v libx264 -crf 38 -f matroska - | ffmpeg -nostdin -v error -y -i - -pix_fmt yuv420p r.y4m");
    Make("-i o.y4m -f rawvideo o.yuv");
    Make("-i r.y4m -f rawvideo r.yuv");
    // The same frames twice, with a header and as raw bytes, which need -f to give their size.
    const std::vector<std::vector<std::string>> pairs = {{"-s", "o.y4m", "-r", "r.y4m"},
                                                         {"-s", "o.yuv", "-r", "r.yuv", "-f", "320x180"}};
    for (const std::vector<std::string>& pair : pairs) {
        SCOPED_TRACE(pair[1]);
        std::string reports[2];
        for (const int threads : {1, 8}) {
            // -b 29 includes frame 29, so 30 of the 40 frames are measured and 10 are left over on
            // each side, the figure looked for below.
            std::vector<std::string> words = {"-a", "0", "-b", "29", "-m", "msssim,vmaf", "-t", std::to_string(threads),
                                              "-j", "report.json"};
            words.insert(words.end(), pair.begin(), pair.end());
            const RunOutput run = RunSeqmeter(dir_.path, words);
            ASSERT_EQ(run.status, 0) << run.err;
            // Read inside the loop because the second run overwrites report.json. Using one name
            // for both also keeps the words of the two runs alike but for the thread count.
            reports[threads == 1 ? 0 : 1] = ReadFile(dir_.path + "/report.json");
        }
        // Checked on the one-thread report alone; the comparison of all bytes that follows carries
        // it over to the other.
        EXPECT_NE(reports[0].find("\"frames_left\":{\"org\":10,\"rec\":10}"), std::string::npos) << reports[0];
        EXPECT_EQ(reports[1], reports[0]);
    }
}

TEST_F(LibraryMetrics, GrayFramesAreThoseOfLibvmafsInterface)
{
    Make("-f lavfi -i testsrc2=size=352x288:rate=25 -frames:v 6 -pix_fmt gray -f rawvideo org.gray");
    // The format options before -i describe the input, as raw frames carry no header. The noise
    // gives the reconstruction its differences without an encoder.
    Make("-f rawvideo -pix_fmt gray -s 352x288 -i org.gray -vf noise=alls=12:allf=t -pix_fmt gray -f rawvideo "
         "rec.gray");
    // The parentheses keep the result: Shell appends a redirection to /dev/null, and without them
    // it would come after the one to api.txt on the same command and leave that file empty.
    std::string command = "(";
    command += SEQMETER_VMAF_GRAY;
    command += " 352 288 org.gray rec.gray > api.txt)";
    ASSERT_TRUE(Shell(dir_.path, command));
    for (const char* threads : {"1", "3"}) {
        // The metrics are named in the order in which the gray program prints its two columns.
        // With no metric of seqmeter's own asked for, the value lines can be compared with that
        // program's output byte for byte.
        const RunOutput run = RunSeqmeter(dir_.path, {"-a", "0", "-b", "-1", "-s", "org.gray", "-r", "rec.gray", "-f",
                                                      "352x288:gray", "-m", "vmaf,cambi", "-t", threads});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, ReadFile(dir_.path + "/api.txt"));
    }
    // Colour metrics are refused on frames of Y alone, before any is read.
    const RunOutput refused = RunSeqmeter(dir_.path, {"-a", "0", "-b", "-1", "-s", "org.gray", "-r", "rec.gray", "-f",
                                                      "352x288:gray", "-m", "vmaf,ciede2000"});
    EXPECT_EQ(refused.err, "Error: Unsupported frame format 352x288:gray for libvmaf: ciede2000 needs chroma planes, "
                           "and 352x288:gray has Y alone\n");
    EXPECT_EQ(refused.status, 255);
}

TEST_F(LibraryMetrics, CtcIsTheCommandsAomCtcSet)
{
    const std::string source = "-f lavfi -i testsrc2=size=640x360:rate=25 -frames:v 12 ";
    Make(source + "-pix_fmt yuv420p org.y4m");
    Make("-i org.y4m -c:v libx264 -crf 35 -f matroska - | ffmpeg -nostdin -v error -y -i - -pix_fmt yuv420p rec.y4m");
    Make(source + "-pix_fmt yuv420p10le -strict -1 org10.y4m");
    Make("-i org10.y4m -c:v libx265 -crf 35 -x265-params log-level=none -f matroska - | ffmpeg -nostdin -v error -y "
         "-i - -pix_fmt yuv420p10le -strict -1 rec10.y4m");
    // The suffix selects the pair: an empty one gives org.y4m and rec.y4m, and 10 gives org10.y4m
    // and rec10.y4m.
    for (const std::string depth : {"", "10"}) {
        SCOPED_TRACE(depth.empty() ? "8 bits" : "10 bits");
        const std::string org = "org" + depth + ".y4m";
        const std::string rec = "rec" + depth + ".y4m";
        ASSERT_TRUE(Shell(dir_.path, std::string(SEQMETER_VMAF_COMMAND) + " -r " + org + " -d " + rec +
                                         " --aom_ctc v7.0 -q --json -o ctc.json"));
        const nlohmann::json command = nlohmann::json::parse(ReadFile(dir_.path + "/ctc.json"));
        for (const char* threads : {"1", "8"}) {
            const RunOutput run =
                RunSeqmeter(dir_.path, {"-a", "0", "-b", "-1", "-s", org, "-r", rec, "-m", "ctc", "-t", threads, "-j",
                                        "r.json"});
            ASSERT_EQ(run.status, 0) << run.err;
            // The value lines are seqmeter's PSNR.
            EXPECT_EQ(run.out, RunSeqmeter(dir_.path, {"-a", "0", "-b", "-1", "-s", org, "-r", rec}).out);
            const nlohmann::json report = nlohmann::json::parse(ReadFile(dir_.path + "/r.json"));
            ASSERT_EQ(report["frames"].size(), command["frames"].size());
            for (size_t i = 0; i < command["frames"].size(); ++i) {
                const nlohmann::json& expected = command["frames"][i]["metrics"];
                // Equal sizes, together with the lookup of each of the command's names below, show
                // that the report has the same features and no further ones.
                ASSERT_EQ(report["frames"][i]["ctc"].size(), expected.size()) << "every feature the command names";
                for (const auto& [name, value] : expected.items())
                    EXPECT_EQ(Six(report["frames"][i]["ctc"][name].get<double>()), Six(value.get<double>()))
                        << name << " of frame " << i;
            }
            const nlohmann::json& summary = report["summary"]["ctc"];
            // The two reports nest the other way round: the command has the feature first and the
            // figure within it, seqmeter's summary the figure first.
            for (const auto& [name, figures] : command["pooled_metrics"].items())
                for (const char* figure : {"mean", "harmonic_mean", "min", "max"})
                    EXPECT_EQ(Six(summary[figure][name].get<double>()), Six(figures[figure].get<double>()))
                        << figure << " of " << name;
            // Figures the command gives once for the whole sequence, so they have no mean, min or
            // max to choose from.
            for (const auto& [name, value] : command["aggregate_metrics"].items())
                EXPECT_EQ(Six(summary["aggregate"][name].get<double>()), Six(value.get<double>())) << name;
        }
    }
}

// Two presets at four CRF values give two curves of four points. Each curve is written as a list
// of reports and as typed lines of rate and score, and seqmeter-bd must print the same for both
// forms.
TEST_F(LibraryMetrics, BdRateOnVmafFromReportsIsThatOfTheSamePointsTypedByHand)
{
    Make("-f lavfi -i testsrc2=size=352x288:rate=25 -frames:v 10 -pix_fmt yuv420p org.y4m");
    std::string fromReports[2];
    // The first index is the preset, the second the metric.
    std::string typed[2][2];  // VMAF, then PSNR-HVS's all
    for (int config = 0; config < 2; ++config) {
        for (const int crf : {22, 28, 34, 40}) {
            char name[32];
            std::snprintf(name, sizeof name, "c%d_%d", config, crf);
            const std::string preset = config == 0 ? "medium" : "ultrafast";
            Make("-i org.y4m -c:v libx264 -preset " + preset + " -crf " + std::to_string(crf) + " " + name + ".mkv");
            const std::string encode = std::string(name) + ".mkv";
            const std::string report = std::string(name) + ".json";
            const RunOutput run = RunSeqmeter(dir_.path, {"-a", "0", "-b", "-1", "-s", "org.y4m", "-r", encode, "-m",
                                                          "vmaf,psnr_hvs", "-j", report});
            ASSERT_EQ(run.status, 0) << run.err;
            const nlohmann::json summary = nlohmann::json::parse(ReadFile(dir_.path + "/" + report))["summary"];
            char line[128];
            const double kbps = summary["encoded"]["rec"]["rate"]["kbps"].get<double>();
            // 17 significant digits bring any double back unchanged, so the typed points equal the
            // report's numbers. With fewer, rounding alone could change the printed result.
            std::snprintf(line, sizeof line, "%.17g %.17g\n", kbps, summary["vmaf"]["mean"].get<double>());
            typed[config][0] += line;
            std::snprintf(line, sizeof line, "%.17g %.17g\n", kbps, summary["psnr_hvs"]["mean"]["all"].get<double>());
            typed[config][1] += line;
            fromReports[config] += report + "\n";
        }
        WriteFile(dir_.path + "/reports" + std::to_string(config) + ".txt", fromReports[config]);
        WriteFile(dir_.path + "/vmaf" + std::to_string(config) + ".txt", typed[config][0]);
        WriteFile(dir_.path + "/hvs" + std::to_string(config) + ".txt", typed[config][1]);
    }
    RunLimits limits;
    limits.executable = SeqmeterBdPath();
    const RunOutput vmaf = RunSeqmeter(dir_.path, {"-m", "vmaf", "reports0.txt", "reports1.txt"}, limits);
    ASSERT_EQ(vmaf.status, 0) << vmaf.err;
    EXPECT_EQ(vmaf.out, RunSeqmeter(dir_.path, {"-m", "vmaf", "vmaf0.txt", "vmaf1.txt"}, limits).out);
    // Each report holds four PSNR-HVS columns, so -c picks one. The typed lines below carry only
    // the figure for all, and need no choice.
    const RunOutput hvs = RunSeqmeter(dir_.path, {"-m", "psnr_hvs", "-c", "all", "reports0.txt", "reports1.txt"}, limits);
    ASSERT_EQ(hvs.status, 0) << hvs.err;
    EXPECT_EQ(hvs.out, RunSeqmeter(dir_.path, {"-m", "psnr_hvs", "hvs0.txt", "hvs1.txt"}, limits).out);
    // Shows that -m really selects the metric: if it were ignored, both comparisons above could
    // still pass.
    EXPECT_NE(vmaf.out, hvs.out);
}

// The campaign measures eight encodes and prints a table; seqmeter-bd then works directly on the
// reports the campaign wrote, and its BD-rate must appear in that table.
TEST_F(LibraryMetrics, ACampaignOfVmafHasVmafCells)
{
    Make("-f lavfi -i testsrc2=size=352x288:rate=25 -frames:v 8 -pix_fmt yuv420p s.y4m");
    std::string manifest = "sequence,config,original,encode\n";
    std::string points[2];
    for (const int crf : {24, 30, 36, 42}) {
        for (int config = 0; config < 2; ++config) {
            const std::string name = std::string(config == 0 ? "a" : "b") + std::to_string(crf) + ".mkv";
            Make("-i s.y4m -c:v libx264 -preset " + std::string(config == 0 ? "medium" : "ultrafast") + " -crf " +
                 std::to_string(crf) + " " + name);
            // One row for each encode, such as s,a,s.y4m,a24.mkv: sequence, configuration,
            // original and encode, as in the header line.
            manifest += std::string("s,") + (config == 0 ? "a" : "b") + ",s.y4m," + name + "\n";
            // Follows the campaign's folder layout, reports/sequence/config/encode.json under the
            // output folder: a24.mkv has its report in out/reports/s/a/a24.mkv.json. A change of
            // that layout has to be made here too.
            points[config] += "out/reports/s/" + std::string(config == 0 ? "a/" : "b/") + name + ".json\n";
        }
    }
    WriteFile(dir_.path + "/m.csv", manifest);
    WriteFile(dir_.path + "/a.txt", points[0]);
    WriteFile(dir_.path + "/b.txt", points[1]);
    RunLimits campaign;
    campaign.executable = SeqmeterCampaignPath();
    const RunOutput run = RunSeqmeter(dir_.path, {"run", "-t", "4", "-m", "psnr,vmaf", "m.csv", "out"}, campaign);
    ASSERT_EQ(run.status, 0) << run.err;
    // Needs the run above to have finished, since the table is made from the output folder alone.
    const RunOutput table = RunSeqmeter(dir_.path, {"table", "-m", "vmaf", "out"}, campaign);
    ASSERT_EQ(table.status, 0) << table.err;
    RunLimits bd;
    bd.executable = SeqmeterBdPath();
    const RunOutput direct = RunSeqmeter(dir_.path, {"-m", "vmaf", "a.txt", "b.txt"}, bd);
    ASSERT_EQ(direct.status, 0) << direct.err;
    // seqmeter-bd's first line: "BD-rate (piecewise cubic): X %".
    const std::string first = direct.out.substr(0, direct.out.find('\n'));
    // Takes what stands between the first ": " and the first " %". From "BD-rate (piecewise
    // cubic): 12.34 %" that is 12.34; the 2 is the length of ": ", taken off the start and the
    // length alike.
    const std::string percent = first.substr(first.find(": ") + 2, first.find(" %") - first.find(": ") - 2);
    EXPECT_NE(table.out.find("b vmaf:all"), std::string::npos) << table.out;
    EXPECT_NE(table.out.find(percent), std::string::npos) << table.out << " against " << percent;
}

TEST_F(LibraryMetrics, ValueLinesAddLibvmafsColumnsInTheOrderOfM)
{
    // CAMBI takes no frame as small as QCIF.
    Make("-f lavfi -i testsrc2=size=352x288:rate=25 -frames:v 3 -pix_fmt yuv420p org.y4m");
    Make("-i org.y4m -vf noise=alls=20:allf=t -pix_fmt yuv420p rec.y4m");
    // psnr stands between the two libvmaf metrics on purpose: its columns must still come first,
    // while the others keep the order given here.
    const RunOutput both = RunSeqmeter(dir_.path, {"-a", "0", "-b", "2", "-s", "org.y4m", "-r", "rec.y4m", "-m",
                                                   "cambi,psnr,psnr_hvs"});
    ASSERT_EQ(both.status, 0) << both.err;
    // Without -m the value lines are PSNR's, which gives the expected start of each line.
    const RunOutput psnr = RunSeqmeter(dir_.path, {"-a", "0", "-b", "2", "-s", "org.y4m", "-r", "rec.y4m"});
    // The expected columns come from a report, whose values are then rounded by Six just as the
    // value lines are. The lambda is called at once, so that report can be const.
    const nlohmann::json report = [&] {
        RunSeqmeter(dir_.path, {"-a", "0", "-b", "2", "-s", "org.y4m", "-r", "rec.y4m", "-m", "cambi,psnr_hvs", "-j",
                                "r.json"});
        return nlohmann::json::parse(ReadFile(dir_.path + "/r.json"));
    }();
    // seqmeter's own columns first (PSNR's four), then CAMBI's and PSNR-HVS's
    // four as -m names them.
    std::istringstream lines(both.out);
    std::istringstream psnrLines(psnr.out);
    for (const nlohmann::json& frame : report["frames"]) {
        std::string line;
        std::string psnrLine;
        std::getline(lines, line);
        std::getline(psnrLines, psnrLine);
        // PSNR's four columns, one of CAMBI and four of PSNR-HVS: nine in all, with single spaces
        // between them.
        const std::string expected = psnrLine + " " + Six(frame["cambi"].get<double>()) + " " +
                                     Six(frame["psnr_hvs"]["y"].get<double>()) + " " +
                                     Six(frame["psnr_hvs"]["u"].get<double>()) + " " +
                                     Six(frame["psnr_hvs"]["v"].get<double>()) + " " +
                                     Six(frame["psnr_hvs"]["all"].get<double>());
        EXPECT_EQ(line, expected);
    }
    EXPECT_EQ(report["settings"]["libvmaf"]["model"], nullptr) << "no VMAF model without vmaf";
}

TEST_F(LibraryMetrics, RefusalsAreOneLineAndWriteNothing)
{
    Make("-f lavfi -i testsrc2=size=176x144:rate=25 -frames:v 2 -pix_fmt yuv420p org.y4m");
    // Well-formed JSON whose model_dict is a number, so it is refused for its content, not its
    // syntax.
    WriteFile(dir_.path + "/broken.json", "{\"model_dict\": 3}");
    struct Case {
        std::vector<std::string> words;
        std::string err;
    };
    Make("-f lavfi -i testsrc2=size=1920x144:rate=25 -frames:v 2 -pix_fmt yuv420p wide.y4m");
    Make("-i wide.y4m -f rawvideo wide.yuv");
    const std::vector<Case> cases = {
        {{"-s", "org.y4m", "-r", "org.y4m", "-m", "vmaf", "-V", "vmaf_v9"},
         "Error: Unsupported VMAF model vmaf_v9 (a version libvmaf has built in, such as vmaf_v0.6.1, or a .json file)\n"},
        {{"-s", "org.y4m", "-r", "org.y4m", "-m", "vmaf", "-V", "missing.json"},
         "Error: Can't read VMAF model file missing.json\n"},
        {{"-s", "org.y4m", "-r", "org.y4m", "-m", "vmaf", "-V", "broken.json"},
         "Error: Can't read VMAF model file broken.json\n"},
        {{"-s", "org.y4m", "-r", "org.y4m", "-m", "psnr", "-V", "vmaf_v0.6.1"},
         "Error: Option -V names a VMAF model, and -m asks for no metric of libvmaf's\n"},
        // Sizes libvmaf's CAMBI fails (QCIF) or, freeing its memory, aborts
        // on (1920x144): refused at the first pair, given a format or not.
        {{"-s", "org.y4m", "-r", "org.y4m", "-m", "psnr,cambi"},
         "Error: Can't measure file org.y4m with libvmaf: libvmaf's cambi can't measure frames of 176x144\n"},
        {{"-s", "wide.y4m", "-r", "wide.y4m", "-m", "ctc", "-t", "3"},
         "Error: Can't measure file wide.y4m with libvmaf: libvmaf's cambi can't measure frames of 1920x144\n"},
        {{"-s", "wide.yuv", "-r", "wide.yuv", "-f", "1920x144", "-m", "cambi"},
         "Error: Unsupported frame format 1920x144 for libvmaf: libvmaf's cambi can't measure frames of 1920x144\n"},
    };
    for (const Case& c : cases) {
        // A report is asked for each time so that its absence means something. The cases share one
        // folder, so a report left by one would also fail those after it.
        std::vector<std::string> words = {"-a", "0", "-b", "1", "-j", "r.json"};
        words.insert(words.end(), c.words.begin(), c.words.end());
        const RunOutput run = RunSeqmeter(dir_.path, words);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.status, 255);
        // access gives 0 when the file exists, so any other result is the one wanted.
        EXPECT_NE(access((dir_.path + "/r.json").c_str(), F_OK), 0) << "no report";
    }
    // Frames libvmaf does not take: more than 16 bits is no format here,
    // so frames without a format stand for them.
    WriteFile(dir_.path + "/a.y", std::string(64, 'a'));
    const RunOutput bytes = RunSeqmeter(dir_.path, {"-a", "0", "-b", "0", "-s", "a.y", "-r", "a.y", "-m", "vmaf"});
    EXPECT_EQ(bytes.err, "Error: Metric vmaf needs a frame format: give -f WIDTHxHEIGHT[:PIXFMT] or a .y4m file\n");
}

#endif

#ifdef SEQMETER_VMAF_FOUND

// Runs a copy of the program with no module beside it. psnr alone needs no libvmaf, yet the whole
// run is refused and no PSNR value is printed.
TEST(LibraryModule, AProgramWithoutItsModuleRefusesLibvmafsMetrics)
{
    TempDir dir;
    const RunLimits limits = LoneProgram(dir.path);
    WriteFile(dir.path + "/org.y4m", ExampleFile("org.y4m"));
    const RunOutput refused =
        RunSeqmeter(dir.path, {"-a", "0", "-b", "-1", "-s", "org.y4m", "-r", "org.y4m", "-m", "psnr,vmaf"}, limits);
    // rfind with position 0 matches only at the very start, so this checks how the message begins
    // and leaves its end open. The folder is part of the text, as it is a new one for each test.
    EXPECT_EQ(refused.err.rfind("Error: seqmeter can't load its VMAF module (libseqmeter-vmaf.so: not beside the "
                                "program, nor in " + dir.path + "/bin/",
                                0),
              0u)
        << refused.err;
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.status, 255);
}

#else

// Built in place of the test above when libvmaf wasn't found. The message names cambi, not psnr,
// which this build can measure, and the refusal comes before any value or report is written.
TEST(LibraryModule, ABuildWithoutLibvmafRefusesItsMetrics)
{
    TempDir dir;
    WriteFile(dir.path + "/org.y4m", ExampleFile("org.y4m"));
    const RunOutput refused = RunSeqmeter(dir.path, {"-a", "0", "-b", "-1", "-s", "org.y4m", "-r", "org.y4m", "-m",
                                                     "psnr,cambi", "-j", "r.json"});
    EXPECT_EQ(refused.err, "Error: seqmeter was built without libvmaf: -m cambi needs it (see README: VMAF)\n");
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.status, 255);
    EXPECT_NE(access((dir.path + "/r.json").c_str(), F_OK), 0) << "no report";
}

#endif

}  // namespace
