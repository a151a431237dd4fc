// Encoded files as sides, end to end: encodes made by FFmpeg as a black box,
// measured directly and against FFmpeg's own decode of each; their rates;
// damage and the refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <future>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "bitstream/nal_units.h"
#include "bitstream/sps_rewrite.h"
#include "decode/encoded_harness.h"
#include "run_harness.h"

namespace {

// The material, made once for every test here: 24 frames of testsrc2 at
// QCIF, 8-bit and 10-bit, in YUV4MPEG2.
class Encoded : public testing::Test {
protected:
    // Without FFmpeg this returns early and leaves dir_ null. SetUp then skips each test before
    // its body can call Dir(), which dereferences dir_ unchecked.
    static void SetUpTestSuite()
    {
        if (!HaveFfmpeg())
            return;
        dir_ = std::make_unique<TempDir>();
        // Both originals come from the same generator, so they show the same pictures at two bit
        // depths. FFmpeg writes 10-bit YUV4MPEG2 only with -strict -1, as that pixel format is an
        // extension of the format.
        const std::string source = "-f lavfi -i testsrc2=size=176x144:rate=25 -frames:v 24 ";
        ASSERT_TRUE(Shell(Dir(), Ffmpeg(source + "-pix_fmt yuv420p org.y4m")));
        ASSERT_TRUE(Shell(Dir(), Ffmpeg(source + "-pix_fmt yuv420p10le -strict -1 org10.y4m")));
    }

    static void TearDownTestSuite() { dir_.reset(); }

    void SetUp() override
    {
        if (!HaveFfmpeg())
            GTEST_SKIP() << "FFmpeg makes this test's material";
    }

    static const std::string& Dir() { return dir_->path; }

    // FFmpeg's decode of an encode, every frame it outputs as it comes.
    static bool DecodeWithFfmpeg(const std::string& name)
    {
        // -noautorotate keeps the pictures as coded, whatever rotation the container asks for, and
        // passthrough stops FFmpeg from repeating or dropping frames to reach a constant rate.
        // Either would shift or change the frames that the values are compared on.
        return Shell(Dir(), Ffmpeg("-noautorotate -i " + name +
                                   " -map 0:v:0 -fps_mode passthrough -f yuv4mpegpipe -strict -1 " + name + ".y4m"));
    }

    // Runs in Dir(), so files are given by bare names, and the messages expected below can quote
    // those names without the temporary path.
    static RunOutput Seqmeter(const std::vector<std::string>& words) { return RunSeqmeter(Dir(), words); }

private:
    // Static because GoogleTest builds a new fixture object for each test, while the material is
    // made once. The tests thus share one directory: x264.mkv, for one, is written by two of them
    // with different lengths, so a test has to make the encodes it reads itself.
    static std::unique_ptr<TempDir> dir_;
};

std::unique_ptr<TempDir> Encoded::dir_;

#ifdef SEQMETER_DECODING

// The report's frames without the names of the files they came from.
nlohmann::json FramesOf(const std::string& path)
{
    // The direct run and the run on the decoded file name different reconstructions, x264.mkv and
    // x264.mkv.y4m for instance. With that name taken out, the rest of each frame's entry has to
    // be equal.
    nlohmann::json frames = nlohmann::json::parse(ReadFile(path))["frames"];
    for (nlohmann::json& frame : frames)
        frame.erase("rec_file");
    return frames;
}

// Sums the sizes of the first video stream's packets as ffprobe lists them. This is a count
// independent of seqmeter's, and it leaves out the container's own bytes and other streams.
int64_t PacketBytes(const std::string& dir, const std::string& name)
{
    const std::string command = "cd '" + dir + "' && ffprobe -v error -select_streams v:0 -show_entries packet=size " +
                                "-of csv=p=0 " + name;
    FILE* pipe = popen(command.c_str(), "r");
    int64_t bytes = 0;
    char line[64];
    // atoll stops at the first character that is no digit, so the line end does no harm. A pipe
    // that failed to open leaves the sum at 0.
    while (pipe != nullptr && std::fgets(line, sizeof line, pipe) != nullptr)
        bytes += std::atoll(line);
    if (pipe != nullptr)
        pclose(pipe);
    return bytes;
}


// Measures each encode by two paths: FFmpeg decodes it to YUV4MPEG2 and seqmeter reads that, then
// seqmeter reads the encode itself on 1 and on 8 threads. The value lines and the frames of the
// reports must agree exactly, with no tolerance.
TEST_F(Encoded, EveryValueIsThatOfFfmpegsDecode)
{
    struct Encode {
        const char* name;
        const char* original;
        std::string options;  // FFmpeg's, between the original and the file
        const char* fpsSource;  // the rate's frame rate; null: none, no kbit/s
    };
    const char* const x265 = "-c:v libx265 -crf 30 -x265-params log-level=none";
    // The elementary streams (.264, .hevc, .obu) are expected to take their frame rate from the
    // original, the files in containers from the container. The two x265 encodes start from the
    // 10-bit original, as both sides of a measurement need the same pixel format.
    const Encode encodes[] = {
        {"x264.mkv", "org.y4m", "-c:v libx264 -bf 3 -crf 30", "container"},
        {"x264.mp4", "org.y4m", "-c:v libx264 -bf 3 -crf 30", "container"},
        {"x264.264", "org.y4m", "-c:v libx264 -bf 3 -crf 30 -f h264", "original"},
        {"x265.mp4", "org10.y4m", x265, "container"},
        {"x265.hevc", "org10.y4m", std::string(x265) + " -f hevc", "original"},
        {"vp9.webm", "org.y4m", "-c:v libvpx-vp9 -crf 40 -b:v 0 -deadline realtime -cpu-used 8", "container"},
        {"av1.ivf", "org.y4m", "-c:v libsvtav1 -preset 12 -crf 50 -svtav1-params lp=1", "container"},
        {"av1.obu", "org.y4m", "-c:v libsvtav1 -preset 12 -crf 50 -svtav1-params lp=1 -f obu", "original"},
        {"mpeg4.avi", "org.y4m", "-c:v mpeg4 -q:v 6", "container"},
        {"ffv1.mkv", "org.y4m", "-c:v ffv1", "container"},
        {"full.mkv", "org.y4m", "-c:v libx264 -pix_fmt yuvj420p -crf 30", "container"},
    };
    for (const Encode& encode : encodes) {
        SCOPED_TRACE(encode.name);
        const std::string name = encode.name;
        ASSERT_TRUE(Shell(Dir(), Ffmpeg(std::string("-i ") + encode.original + " " + encode.options + " " + name)));
        ASSERT_TRUE(DecodeWithFfmpeg(name));
        // One reference serves both thread counts below, while direct.json is written anew by
        // each.
        const RunOutput decoded =
            Seqmeter({"-a", "0", "-b", "-1", "-s", encode.original, "-r", name + ".y4m", "-j", "decoded.json"});
        ASSERT_EQ(decoded.status, 0) << decoded.err;
        for (const char* threads : {"1", "8"}) {
            SCOPED_TRACE(std::string("-t ") + threads);
            const RunOutput direct =
                Seqmeter({"-t", threads, "-a", "0", "-b", "-1", "-s", encode.original, "-r", name, "-j", "direct.json"});
            ASSERT_EQ(direct.status, 0) << direct.err;
            EXPECT_EQ(direct.out, decoded.out);
            EXPECT_EQ(direct.err, "");
            EXPECT_EQ(FramesOf(Dir() + "/direct.json"), FramesOf(Dir() + "/decoded.json"));
            const nlohmann::json side = nlohmann::json::parse(ReadFile(Dir() + "/direct.json"))["summary"]["encoded"]["rec"];
            // full.mkv is the one encode made in yuvj420p, FFmpeg's full-range 4:2:0; the others
            // must be reported as limited.
            EXPECT_EQ(side["range"], name == "full.mkv" ? "full" : "limited");
            const nlohmann::json& rate = side["rate"];
            ASSERT_TRUE(rate.is_object()) << side.dump();
            EXPECT_EQ(rate["bytes"], PacketBytes(Dir(), name));
            EXPECT_EQ(rate["frames"], 24);
            EXPECT_EQ(rate["fps_source"], encode.fpsSource);
            EXPECT_EQ(rate["fps"], "25/1");
            // 24 frames at 25 a second last 0.96 s. A stream of 12000 bytes would be 96000 bits,
            // over 0.96 s 100000 bit/s, and so 100 kbit/s, in units of 1000 and not 1024.
            EXPECT_DOUBLE_EQ(rate["kbps"].get<double>(), rate["bytes"].get<double>() * 8 / (24 / 25.0) / 1000);
        }
    }
}

TEST_F(Encoded, TheRateNeedsTheWholeFileAndAFrameRate)
{
    // A raw H.264 stream has no container to give a frame rate, so what the report says depends on
    // -F and on the original in the cases below.
    ASSERT_TRUE(Shell(Dir(), Ffmpeg("-i org.y4m -c:v libx264 -crf 30 -f h264 rate.264")));
    ASSERT_TRUE(Shell(Dir(), Ffmpeg("-i org.y4m -f rawvideo org.yuv")));
    struct Case {
        const char* name;
        std::vector<std::string> words;
        nlohmann::json rate;  // what the report's rate holds, as far as given
        const char* reason;
    };
    // A case has either a rate to compare or a reason why there is none. A reason of null means
    // that the rate must be there, and then only the keys listed are compared, so the raw original
    // can ask for frames to be 24 while fps and kbps are null.
    const Case cases[] = {
        {"-F before the original's F", {"-F", "30000/1001", "-s", "org.y4m"}, {{"fps", "30000/1001"}, {"fps_source", "option"}}, nullptr},
        {"a raw original: no frame rate", {"-f", "176x144", "-s", "org.yuv"}, {{"fps", nullptr}, {"kbps", nullptr}, {"frames", 24}}, nullptr},
        {"from frame 2 on", {"-d", "2", "-s", "org.y4m"}, nullptr, "the run did not read from frame 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> words = {"-b", "-1", "-r", "rate.264", "-j", "rate.json"};
        if (std::find(c.words.begin(), c.words.end(), "-a") == c.words.end())
            words.insert(words.end(), {"-a", "0"});
        // The case's words hold the original and its format, so the common words before them give
        // only the reconstruction, the end and the report.
        words.insert(words.end(), c.words.begin(), c.words.end());
        const RunOutput run = Seqmeter(words);
        ASSERT_EQ(run.status, 0) << run.err;
        const nlohmann::json side = nlohmann::json::parse(ReadFile(Dir() + "/rate.json"))["summary"]["encoded"]["rec"];
        if (c.reason == nullptr) {
            for (const auto& [key, value] : c.rate.items())
                EXPECT_EQ(side["rate"][key], value) << key;
            // A rate and a reason exclude each other: where one is given, the other has to be
            // null.
            EXPECT_TRUE(side["rate_reason"].is_null());
        } else {
            EXPECT_TRUE(side["rate"].is_null());
            EXPECT_EQ(side["rate_reason"], c.reason);
        }
    }
    // The last frame given as nEnd is the whole file as well; one before it is not.
    for (const auto& [end, whole] : {std::pair{"23", true}, std::pair{"22", false}}) {
        // The 24 frames are numbered 0 to 23, so an end of 23 reads the last one and an end of 22
        // leaves one unread, which is enough to drop the rate.
        const RunOutput run = Seqmeter({"-a", "0", "-b", end, "-s", "org.y4m", "-r", "rate.264", "-j", "rate.json"});
        ASSERT_EQ(run.status, 0) << run.err;
        const nlohmann::json side = nlohmann::json::parse(ReadFile(Dir() + "/rate.json"))["summary"]["encoded"]["rec"];
        EXPECT_EQ(side["rate"].is_object(), whole) << "nEnd " << end;
    }
}

// Makes the damaged and unsuitable files first, then checks for each the message, the exit status
// 255 and the value lines printed before the stop. The messages are compared whole, so a change of
// their wording has to be made here as well.
TEST_F(Encoded, DamageAndRefusals)
{
    // A raw stream cut inside a frame, at 60 % of its bytes.
    ASSERT_TRUE(Shell(Dir(), Ffmpeg("-i org.y4m -c:v libx264 -bf 3 -crf 30 -f h264 whole.264")));
    const std::string whole = ReadFile(Dir() + "/whole.264");
    WriteFile(Dir() + "/cut.264", whole.substr(0, whole.size() * 6 / 10));
    // The name has a video file's extension but the content has no known structure, so the refusal
    // has to come from reading the bytes.
    WriteFile(Dir() + "/junk.mkv", std::string(5000, 'j'));
    ASSERT_TRUE(Shell(Dir(), Ffmpeg("-f lavfi -i sine=duration=1 -c:a flac audio.mkv")));
    ASSERT_TRUE(Shell(Dir(), Ffmpeg("-i org10.y4m -c:v libx265 -x265-params log-level=none ten.mkv")));
    // The sound is mapped first, so the video is stream 1. Taking stream 0 for the video would go
    // unnoticed with the other encodes, where it is the only stream.
    ASSERT_TRUE(Shell(Dir(), Ffmpeg("-f lavfi -i sine=duration=1 -i org.y4m -map 0:a -map 1:v -c:a flac -c:v ffv1 "
                                    "audiofirst.mkv")));
    ASSERT_TRUE(DecodeWithFfmpeg("audiofirst.mkv"));
    // Twelve frames of QCIF, then twelve of CIF, in one elementary stream.
    ASSERT_TRUE(Shell(Dir(), Ffmpeg("-i org.y4m -frames:v 12 -c:v libx264 -f h264 small.264")));
    ASSERT_TRUE(Shell(Dir(), Ffmpeg("-f lavfi -i testsrc2=size=352x288 -frames:v 12 -c:v libx264 -f h264 large.264")));
    // Raw H.264 streams can be joined byte by byte: each starts with its own parameter sets, and
    // start codes mark where units begin.
    WriteFile(Dir() + "/sizes.264", ReadFile(Dir() + "/small.264") + ReadFile(Dir() + "/large.264"));
    ASSERT_TRUE(Shell(Dir(), Ffmpeg("-i org.y4m -c:v ffv1 listed.mkv")));
    // 4:1:1 is a format that FFmpeg encodes and decodes but seqmeter refuses, which separates a
    // failure to decode from a format not supported.
    ASSERT_TRUE(Shell(Dir(), Ffmpeg("-i org.y4m -pix_fmt yuv411p -c:v ffv1 f411.mkv")));

    const RunOutput cut = Seqmeter({"-a", "0", "-b", "-1", "-s", "org.y4m", "-r", "cut.264"});
    EXPECT_EQ(cut.status, 255);
    EXPECT_NE(cut.err.find(" of file cut.264 is cut short\n"), std::string::npos) << cut.err;
    // On 8 threads the cut must be found at the same frame, with the same lines printed before it
    // and the same message.
    const RunOutput cutThreaded = Seqmeter({"-t", "8", "-a", "0", "-b", "-1", "-s", "org.y4m", "-r", "cut.264"});
    EXPECT_EQ(cutThreaded.out, cut.out);
    EXPECT_EQ(cutThreaded.err, cut.err);
    EXPECT_EQ(cutThreaded.status, cut.status);
    // Frame k is named by the frames output before it: the value lines.
    const size_t lines = static_cast<size_t>(std::count(cut.out.begin(), cut.out.end(), '\n'));
    // Frames count from 0, so the number of lines is also the number of the frame that failed:
    // after 14 lines, for frames 0 to 13, the message has to name frame 14.
    EXPECT_EQ(cut.err, "Error: Frame " + std::to_string(lines) + " of file cut.264 is cut short\n");

    const RunOutput audioFirst = Seqmeter({"-a", "0", "-b", "-1", "-s", "org.y4m", "-r", "audiofirst.mkv"});
    EXPECT_EQ(audioFirst.out, Seqmeter({"-a", "0", "-b", "-1", "-s", "org.y4m", "-r", "audiofirst.mkv.y4m"}).out);

    // These are refused before a frame is measured, hence the empty output expected in each. The
    // braces after the words are the files a case brings, none here, as this loop writes none.
    const RunCase cases[] = {
        {"junk", {"-a", "0", "-b", "-1", "-s", "org.y4m", "-r", "junk.mkv"}, {}, "",
         "Error: Can't read file junk.mkv as encoded video: Invalid data found when processing input\n", 255},
        {"audio alone", {"-a", "0", "-b", "-1", "-s", "org.y4m", "-r", "audio.mkv"}, {}, "",
         "Error: File audio.mkv holds no video stream\n", 255},
        {"10-bit against 8-bit", {"-a", "0", "-b", "-1", "-s", "org.y4m", "-r", "ten.mkv"}, {}, "",
         "Error: File ten.mkv decodes to yuv420p10le frames, but the frames of org.y4m are yuv420p\n", 255},
        {"a format seqmeter does not read", {"-a", "0", "-b", "-1", "-s", "org.y4m", "-r", "f411.mkv"}, {}, "",
         "Error: File f411.mkv decodes to yuv411p frames, which seqmeter does not read\n", 255},
        {"a missing encode", {"-a", "0", "-b", "-1", "-s", "org.y4m", "-r", "none.mp4"}, {}, "",
         "Error: Can't find file none.mp4\n", 255},
        {"a raw side needs -f", {"-a", "0", "-b", "-1", "-s", "org.yuv", "-r", "ten.mkv"}, {}, "",
         "Error: No frame format for org.yuv: give -f WIDTHxHEIGHT[:PIXFMT], as the other side is an encoded file\n",
         255},
        {"a bad -F", {"-a", "0", "-b", "-1", "-s", "org.y4m", "-r", "ten.mkv", "-F", "25/0"}, {}, "",
         "Error: Unsupported frame rate 25/0 (N/D or N, whole numbers above 0)\n", 255},

    };
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.name);
        const RunOutput run = Seqmeter(c.words);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.status, c.status);
    }

    // The frames before a change of size are measured; the run ends there.
    const RunOutput sizes = Seqmeter({"-a", "0", "-b", "-1", "-s", "org.y4m", "-r", "sizes.264"});
    // The 12 small frames are numbers 0 to 11, so the first large one is frame 12, and it adds no
    // line of values.
    EXPECT_EQ(std::count(sizes.out.begin(), sizes.out.end(), '\n'), 12);
    EXPECT_EQ(sizes.err, "Error: Frame 12 of file sizes.264 decodes to 352x288:yuv420p, but the frames before it are "
                         "176x144:yuv420p\n");
    EXPECT_EQ(sizes.status, 255);

    // A listed encoded original (lossless, so the same values as the file
    // it encodes): a frame asked for again is kept, one before it is gone.
    WriteFile(Dir() + "/again.txt", "0\n0\n1\n");
    // The list asks for frames 0, 0 and 1 of the original, which is why the end is 2: three pairs
    // are measured. The run on the YUV4MPEG2 original, which can be read at any place, gives the
    // values to match.
    const RunOutput again = Seqmeter({"-a", "0", "-b", "2", "-s", "listed.mkv", "-r", "org.y4m", "-l", "again.txt"});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.out, Seqmeter({"-a", "0", "-b", "2", "-s", "org.y4m", "-r", "org.y4m", "-l", "again.txt"}).out);
    WriteFile(Dir() + "/back.txt", "1\n0\n");
    const RunOutput back = Seqmeter({"-a", "0", "-b", "1", "-s", "listed.mkv", "-r", "org.y4m", "-l", "back.txt"});
    // The list asks for frame 1 and then 0. The first pair is measured before the step back fails,
    // so the expected lines are those of a run that ends at 0.
    EXPECT_EQ(back.out, Seqmeter({"-a", "0", "-b", "0", "-s", "org.y4m", "-r", "org.y4m", "-l", "back.txt"}).out);
    EXPECT_EQ(back.err, "Error: Can't go back to frame 0 in stream listed.mkv: frame 1 was read already\n");
    EXPECT_EQ(back.status, 255);
}

// The seconds an encode's packets span by ffprobe: the first timestamp to
// the last one's end.
double ProbedSeconds(const std::string& dir, const std::string& name)
{
    // The parentheses keep sort's output in the .pts file, as Shell adds a redirection of its own
    // after the command. Sorting by number is needed because packets are stored in decoding order,
    // which with B frames is not the order of their timestamps.
    if (!Shell(dir, "(ffprobe -v error -select_streams v -show_entries packet=pts_time,duration_time -of csv=p=0 " +
                        name + " | sort -g > " + name + ".pts)"))
        return -1;
    std::istringstream lines(ReadFile(dir + "/" + name + ".pts"));
    // A negative value means that no line was read yet, so this works for timestamps from 0 up.
    // The first line read sets it, and later lines leave it alone.
    double first = -1;
    double last = 0;
    double duration = 0;
    char comma = 0;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        // A line holds a timestamp, a comma and a duration. After the loop last and duration are
        // those of the latest timestamp.
        fields >> last >> comma >> duration;
        first = first < 0 ? last : first;
    }
    // With a first timestamp of 0, a last one of 1.433333 and a duration of 0.066667, this gives
    // 1.5 seconds.
    return last + duration - first;
}

TEST_F(Encoded, TimestampsRangesAndTheLastFrame)
{
    // 15 frames at 30/s, then 15 at 15/s; and a constant 24000/1001.
    const std::string vfr = "-f lavfi -i testsrc2=size=176x144:rate=30 -frames:v 30 -vf "
                            "\"setpts='if(lt(N,15),N/30/TB,(15/30+(N-15)/15)/TB)'\" -fps_mode vfr -c:v libx264 ";
    // By the filter's formula frame 14 is shown at 14/30 s, frame 15 at 0.5 s and frame 29 at 0.5
    // + 14/15 = 1.433 s. The 30 frames therefore fit neither 30 nor 15 a second, and the rate has
    // to come from the timestamps.
    ASSERT_TRUE(Shell(Dir(), Ffmpeg(vfr + "vfr.mkv")));
    ASSERT_TRUE(Shell(Dir(), Ffmpeg(vfr + "vfr.mp4")));
    ASSERT_TRUE(Shell(Dir(), Ffmpeg("-f lavfi -i testsrc2=size=176x144:rate=24000/1001 -frames:v 30 -c:v libx264 ntsc.mkv")));
    // As many frames as the encodes have, so that the runs read to the last frame, without which
    // there is no rate.
    ASSERT_TRUE(Shell(Dir(), Ffmpeg("-f lavfi -i testsrc2=size=176x144:rate=30 -frames:v 30 -pix_fmt yuv420p org30.y4m")));
    for (const char* name : {"vfr.mkv", "vfr.mp4", "ntsc.mkv"}) {
        SCOPED_TRACE(name);
        const RunOutput run = Seqmeter({"-a", "0", "-b", "-1", "-s", "org30.y4m", "-r", name, "-j", "vfr.json"});
        ASSERT_EQ(run.status, 0) << run.err;
        const nlohmann::json rate = nlohmann::json::parse(ReadFile(Dir() + "/vfr.json"))["summary"]["encoded"]["rec"]["rate"];
        if (std::string(name) == "ntsc.mkv") {
            // A constant rate keeps its container's figures, though its
            // timestamps in milliseconds step by 41 and 42.
            EXPECT_EQ(rate["fps"], "24000/1001");
            EXPECT_EQ(rate["fps_source"], "container");
            continue;
        }
        // With uneven steps between the frames, a container's nominal rate would give a wrong
        // duration, so the source has to be the timestamps.
        EXPECT_EQ(rate["fps_source"], "timestamps");
        // ffprobe gives microseconds.
        const double seconds = ProbedSeconds(Dir(), name);
        // The probed span comes from three figures, each rounded by at most half a microsecond, so
        // it can be off by 1.5e-6 s, which is within the tolerance.
        EXPECT_NEAR(rate["seconds"].get<double>(), seconds, 2e-6);
        const double kbps = rate["bytes"].get<double>() * 8 / seconds / 1000;
        // The tolerance is relative here. The span is longer than a second, so an error of 2e-6 s
        // in it changes the rate by less than that fraction.
        EXPECT_NEAR(rate["kbps"].get<double>(), kbps, kbps * 2e-6);
        const std::string fps = rate["fps"];
        // fps is a fraction written N/D. The first stod stops at the slash and reads N, the second
        // reads D from behind it. For a span of 1.5 s the expected value is 30 / 1.5 = 20 frames a
        // second.
        EXPECT_NEAR(std::stod(fps) / std::stod(fps.substr(fps.find('/') + 1)), 30 / seconds, 30 / seconds * 2e-6);
        // -F still decides.
        ASSERT_EQ(Seqmeter({"-F", "30", "-a", "0", "-b", "-1", "-s", "org30.y4m", "-r", name, "-j", "vfr.json"}).status, 0);
        // 30 frames at the given 30 a second last exactly 1 second, whatever the timestamps say.
        EXPECT_EQ(nlohmann::json::parse(ReadFile(Dir() + "/vfr.json"))["summary"]["encoded"]["rec"]["rate"]["seconds"], 1);
    }

    // A colour range that changes mid-stream is refused at that frame.
    ASSERT_TRUE(Shell(Dir(), Ffmpeg("-i org.y4m -frames:v 12 -c:v libx264 -f h264 limited.264")));
    ASSERT_TRUE(Shell(Dir(), Ffmpeg("-i org.y4m -frames:v 12 -pix_fmt yuvj420p -c:v libx264 -f h264 full.264")));
    // Both halves have the same size and 12 frames each, so the colour range is what changes at
    // frame 12.
    WriteFile(Dir() + "/ranges.264", ReadFile(Dir() + "/limited.264") + ReadFile(Dir() + "/full.264"));
    const RunOutput ranges = Seqmeter({"-a", "0", "-b", "-1", "-s", "org.y4m", "-r", "ranges.264"});
    EXPECT_EQ(ranges.err, "Error: Frame 12 of file ranges.264 is full range, but the frames before it are limited range\n");
    EXPECT_EQ(ranges.status, 255);

    // Damage in the last packet of a whole file is damage, not a cut.
    ASSERT_TRUE(Shell(Dir(), Ffmpeg("-i org.y4m -c:v libx264 -bf 0 last.mkv")));
    // Without B frames the packets are stored in the order the frames are shown, so the last line
    // of the list is the packet of frame 23.
    ASSERT_TRUE(Shell(Dir(), "(ffprobe -v error -select_streams v -show_entries packet=pos,size -of csv=p=0 last.mkv "
                             "| tail -n 1 > last.pos)"));
    const std::string position = ReadFile(Dir() + "/last.pos");
    // ffprobe prints the fields in its own order, size before pos, whichever way they are asked
    // for. The offset is therefore the number behind the comma.
    const long start = std::stol(position.substr(position.find(',') + 1));
    std::string bytes = ReadFile(Dir() + "/last.mkv");
    // Overwrites up to 300 bytes, starting 20 bytes behind the packet's position so that its
    // beginning stays as it was. The file keeps its length, which is what tells this from a file
    // cut short. As 37 is odd, the values run through all 256 bytes before they repeat.
    for (long i = start + 20; i < start + 320 && i < static_cast<long>(bytes.size()); ++i)
        bytes[static_cast<size_t>(i)] = static_cast<char>(i * 37);
    WriteFile(Dir() + "/flip.mkv", bytes);
    for (const char* threads : {"1", "4"}) {
        const RunOutput flip = Seqmeter({"-t", threads, "-a", "0", "-b", "-1", "-s", "org.y4m", "-r", "flip.mkv"});
        // Only the start of the message is compared, up to the colon, as the decoder's reason
        // behind it is not fixed by this test.
        EXPECT_EQ(flip.err.rfind("Error: Can't decode frame 23 of file flip.mkv: ", 0), 0u) << flip.err;
        EXPECT_EQ(flip.status, 255);
    }
}

// A raw H.264 stream with access unit delimiters, one packet per unit.
std::vector<std::vector<uint8_t>> AnnexBAccessUnits(const std::string& stream)
{
    const auto* const bytes = reinterpret_cast<const uint8_t*>(stream.data());
    std::vector<NalUnit> units;
    // Splitting and joining use the same default framing, so the packets are again in the form the
    // stream came in.
    SplitNalUnits(bytes, stream.size(), NalFraming{}, units);
    std::vector<std::vector<uint8_t>> packets;
    for (const NalUnit& unit : units) {
        // The low five bits of the first byte are the unit's type in H.264, and 9 is the access
        // unit delimiter, which comes first in its access unit. Delimiter, SPS, PPS, IDR slice,
        // delimiter, P slice thus give two packets, of four units and of two. The test for empty
        // gives units ahead of the first delimiter a packet to go into.
        if ((unit.data[0] & 0x1f) == 9 || packets.empty())
            packets.emplace_back();
        AppendFramed(unit, NalFraming{}, packets.back());
    }
    return packets;
}

// Makes encodes that differ in how and where decoding can start afresh, and has the harness
// compare the runs at several thread counts with that on one thread. The codecs, containers,
// keyframe distances and open or closed groups of pictures vary for this reason.
TEST_F(Encoded, EveryThreadCountGivesWhatOneDecoderGives)
{
    ASSERT_TRUE(Shell(Dir(), Ffmpeg("-f lavfi -i testsrc2=size=176x144:rate=25 -frames:v 100 -pix_fmt yuv420p "
                                    "long.y4m")));
    ASSERT_TRUE(Shell(Dir(), Ffmpeg("-i long.y4m -pix_fmt yuv420p10le -strict -1 long10.y4m")));
    // scenecut=0 and equal limits put a keyframe at every tenth frame, whatever the pictures show.
    // This string and the next must end inside the encoder's parameter list, because entries below
    // extend that list with a colon; options of FFmpeg itself follow after a space.
    const std::string x264 = "-c:v libx264 -bf 3 -crf 30 -x264-params scenecut=0:keyint=10:min-keyint=10";
    const std::string x265 = "-c:v libx265 -crf 30 -x265-params log-level=none:keyint=10:min-keyint=10:scenecut=0";
    // The second string starts with the original's name, as it is put straight behind -i. That
    // name also decides below which group an encode belongs to.
    const std::vector<std::pair<std::string, std::string>> encodes = {
        {"x264.mkv", "long.y4m " + x264},
        {"x264.mp4", "long.y4m " + x264},
        {"x264.264", "long.y4m " + x264 + " -f h264"},
        {"x264_open.mkv", "long.y4m " + x264 + ":open-gop=1"},
        {"x264_1s.mkv", "long.y4m -c:v libx264 -bf 3 -crf 30 -g 25"},
        {"x264_10s.mkv", "long.y4m -c:v libx264 -bf 3 -crf 30 -g 250"},
        {"x264_one_key.mkv", "long.y4m -c:v libx264 -bf 3 -crf 30 -x264-params keyint=infinite:scenecut=0"},
        {"x264_intra.mkv", "long.y4m -c:v libx264 -crf 30 -g 1"},
        {"full.mkv", "long.y4m " + x264 + " -pix_fmt yuvj420p"},
        {"x265.mp4", "long10.y4m " + x265 + ":open-gop=0"},
        {"x265_open.mkv", "long10.y4m " + x265},
        {"x265_cra.mkv", "long.y4m " + x265 + ":bframes=0"},
        {"x265.hevc", "long10.y4m " + x265 + ":open-gop=0 -f hevc"},
        {"vp9.webm", "long.y4m -c:v libvpx-vp9 -crf 40 -b:v 0 -deadline realtime -cpu-used 8 -g 10"},
        {"av1.mkv", "long.y4m -c:v libsvtav1 -preset 12 -crf 50 -g 16 -svtav1-params lp=1:irefresh-type=2"},
        {"av1_forward.ivf", "long.y4m -c:v libsvtav1 -preset 12 -crf 50 -g 16 -svtav1-params lp=1:irefresh-type=1"},
        {"av1.obu", "long.y4m -c:v libsvtav1 -preset 12 -crf 50 -g 16 -svtav1-params lp=1 -f obu"},
        {"mpeg4.avi", "long.y4m -c:v mpeg4 -q:v 6 -g 10"},
        {"ffv1.mkv", "long.y4m -c:v ffv1"},
    };
    // Encodes are grouped by the bit depth of their original, since the harness takes one original
    // per call and a 10-bit encode can't be measured against an 8-bit original.
    std::vector<std::string> names8;
    std::vector<std::string> names10;
    for (const auto& [name, options] : encodes) {
        ASSERT_TRUE(Shell(Dir(), Ffmpeg("-i " + options + " " + name))) << name;
        (options.rfind("long10", 0) == 0 ? names10 : names8).push_back(name);
    }
    // An edit list that starts the shown frames after the first keyframe,
    // and a stream that no longer signals its reordering depth.
    ASSERT_TRUE(Shell(Dir(), Ffmpeg("-ss 1.5 -i x264.mp4 -c copy edit.mp4")));
    // At 25 frames a second, 1.5 s falls between the keyframes 30 and 40. A copy without encoding
    // has to begin at frame 30, so the file holds packets that are decoded but not shown.
    names8.push_back("edit.mp4");
    // Without B frames, so that FFmpeg can give the raw stream timestamps.
    ASSERT_TRUE(Shell(Dir(), Ffmpeg("-i long.y4m -c:v libx264 -bf 0 -crf 30 -x264-params "
                                    "scenecut=0:keyint=10:min-keyint=10:aud=1 -f h264 vui.264")));
    std::string noVui;
    // The split into packets relies on the delimiters that aud=1 had the encoder write. The
    // rewritten packets are then joined back into one raw stream for FFmpeg to put in a container.
    for (const std::vector<uint8_t>& unit : WithoutVui(AnnexBAccessUnits(ReadFile(Dir() + "/vui.264"))))
        noVui.append(unit.begin(), unit.end());
    WriteFile(Dir() + "/no_vui.264", noVui);
    ASSERT_TRUE(Shell(Dir(), Ffmpeg("-fflags +genpts -r 25 -i no_vui.264 -c copy no_vui.mkv")));
    names8.push_back("no_vui.mkv");
    ExpectEveryThreadCountAlike(Dir(), "long.y4m", names8);
    ExpectEveryThreadCountAlike(Dir(), "long10.y4m", names10);
}

TEST_F(Encoded, EveryThreadCountFindsTheSameDamage)
{
    ASSERT_TRUE(Shell(Dir(), Ffmpeg("-f lavfi -i testsrc2=size=176x144:rate=25 -frames:v 100 -pix_fmt yuv420p "
                                    "damage.y4m")));
    // Keyframes every 10 frames: a stretch every 20, each decoded apart.
    ASSERT_TRUE(Shell(Dir(), Ffmpeg("-i damage.y4m -c:v libx264 -bf 3 -crf 20 -x264-params "
                                    "scenecut=0:keyint=10:min-keyint=10 sound.mkv")));
    const std::string sound = ReadFile(Dir() + "/sound.mkv");
    std::vector<std::string> names = {"sound.mkv"};
    // Each call adds three files: the bytes as given and two cuts, which keep the first 30 % and
    // the first 70 %. Damage and a cut are so also tested together, where the first of the two in
    // reading order has to decide the answer.
    const auto add = [&names](const std::string& name, const std::string& bytes) {
        WriteFile(Dir() + "/" + name, bytes);
        names.push_back(name);
        for (const size_t percent : {30u, 70u}) {
            const std::string cut = "cut" + std::to_string(percent) + "_" + name;
            WriteFile(Dir() + "/" + cut, bytes.substr(0, bytes.size() * percent / 100));
            names.push_back(cut);
        }
    };
    // Goes through the lambda so that the sound file gets its two cuts as well.
    add("sound_again.mkv", sound);
    for (const int count : {1, 3, 40})
        for (uint32_t seed = 1; seed <= 15; ++seed)
            add("flip" + std::to_string(count) + "_" + std::to_string(seed) + ".mkv", Flipped(sound, seed, count));
    int failing = 0;
    // The list holds 139 files: sound.mkv, and three for each of the 46 calls of add, one with the
    // sound bytes and 45 with flipped bits. Among them are 92 cuts. failing counts those whose run
    // on one thread fails, so that the test can't pass on files in which no damage is noticed.
    ExpectEveryThreadCountAlike(Dir(), "damage.y4m", names, &failing);
    EXPECT_GE(failing, 60) << "most of the damage is found";

    // -D opts in to frame threads, which give a sound file's frames alike;
    // it is capped, and refused where it is no count.
    const RunOutput exact = Seqmeter({"-a", "0", "-b", "-1", "-s", "org.y4m", "-r", "sound.mkv"});
    for (const char* frameThreads : {"4", "4096"}) {
        const RunOutput threaded = Seqmeter({"-D", frameThreads, "-a", "0", "-b", "-1", "-s", "org.y4m", "-r", "sound.mkv"});
        EXPECT_EQ(threaded.out, exact.out) << "-D " << frameThreads;
        EXPECT_EQ(threaded.status, 0) << threaded.err;
    }
    // 0 lies just below the accepted range, and 4096 in the loop above is its upper end.
    const RunOutput none = Seqmeter({"-D", "0", "-a", "0", "-b", "-1", "-s", "org.y4m", "-r", "sound.mkv"});
    EXPECT_EQ(none.err, "Error: Unsupported decoder thread count 0 (1 to 4096)\n");
    EXPECT_EQ(none.status, 255);
}

// Runs seqmeter-align on an encode and on FFmpeg's decode of it, and expects the same output,
// messages and report. With the sides swapped it must refuse, as an encoded file can't serve as
// the original there.
TEST_F(Encoded, AlignReadsAnEncodedReconstructionAsAStream)
{
    ASSERT_TRUE(Shell(Dir(), Ffmpeg("-i org.y4m -c:v libx264 -crf 30 align.mkv")));
    ASSERT_TRUE(DecodeWithFfmpeg("align.mkv"));
    RunLimits limits;
    // Selects the program that RunSeqmeter starts.
    limits.executable = SeqmeterAlignPath();
    const RunOutput direct = RunSeqmeter(Dir(), {"-t", "4", "-j", "direct.json", "org.y4m", "align.mkv"}, limits);
    const RunOutput decoded = RunSeqmeter(Dir(), {"-j", "decoded.json", "org.y4m", "align.mkv.y4m"}, limits);
    ASSERT_EQ(direct.status, 0) << direct.err;
    EXPECT_EQ(direct.out, decoded.out);
    EXPECT_EQ(direct.err, decoded.err);
    // The reports are compared as whole texts, with no names taken out as FramesOf does. They must
    // therefore not depend on the reconstruction's name or on the thread count.
    EXPECT_EQ(ReadFile(Dir() + "/direct.json"), ReadFile(Dir() + "/decoded.json"));
    const RunOutput original = RunSeqmeter(Dir(), {"align.mkv", "org.y4m"}, limits);
    EXPECT_EQ(original.err, "Error: File align.mkv is encoded: seqmeter-align reads the original at random, from a "
                            "sequence file (decode it first)\n");
    EXPECT_EQ(original.status, 255);
}

// Builds one rate curve twice from the same four reports: one list leaves the rates to be read
// from the reports, the other spells them out. Two equal curves have a difference of zero by every
// method, so another result means that a rate was read wrongly.
TEST_F(Encoded, SeqmeterBdTakesTheRateOfAReportAlone)
{
    std::string anchor;
    std::string withRates;
    // Four points, as many as a cubic polynomial needs to be determined.
    for (const int crf : {24, 30, 36, 42}) {
        const std::string name = "bd" + std::to_string(crf);
        ASSERT_TRUE(Shell(Dir(), Ffmpeg("-i org.y4m -c:v libx264 -crf " + std::to_string(crf) + " " + name + ".mkv")));
        const RunOutput run = Seqmeter({"-a", "0", "-b", "-1", "-s", "org.y4m", "-r", name + ".mkv", "-j", name + ".json"});
        ASSERT_EQ(run.status, 0) << run.err;
        const double kbps = nlohmann::json::parse(ReadFile(Dir() + "/" + name + ".json"))["summary"]["encoded"]["rec"]
                                                 ["rate"]["kbps"]
                                                     .get<double>();
        anchor += name + ".json\n";
        char line[64];
        // 17 significant digits bring a double back exactly when it is read, so the written rate
        // is the same number as the one in the report. Fewer digits could move the curves apart.
        std::snprintf(line, sizeof line, "%.17g ", kbps);
        withRates += line + name + ".json\n";
    }
    WriteFile(Dir() + "/alone.txt", anchor);
    WriteFile(Dir() + "/rates.txt", withRates);
    RunLimits limits;
    limits.executable = SeqmeterBdPath();
    const RunOutput alone = RunSeqmeter(Dir(), {"alone.txt", "rates.txt"}, limits);
    ASSERT_EQ(alone.status, 0) << alone.err;
    // What follows from the word overlap on is left out of the comparison; the four differences
    // before it have to be zero to the last printed digit.
    EXPECT_EQ(alone.out.substr(0, alone.out.find("overlap")),
              "BD-rate (piecewise cubic): 0.0000 %\nBD-rate (cubic): 0.0000 %\nBD-PSNR (piecewise cubic): 0.0000 dB\n"
              "BD-PSNR (cubic): 0.0000 dB\n")
        << "the same points, their rates read from the reports";

    // An end of 5 reads 6 of the 24 frames, so this report has no rate to offer.
    const RunOutput part = Seqmeter({"-a", "0", "-b", "5", "-s", "org.y4m", "-r", "bd24.mkv", "-j", "part.json"});
    ASSERT_EQ(part.status, 0) << part.err;
    WriteFile(Dir() + "/part.txt", "part.json\nbd30.json\n");
    WriteFile(Dir() + "/decoded.txt", "100 org.json\n200 bd30.json\n");
    // Neither side of this run is encoded, so its report lacks the entry that the rate is read
    // from.
    ASSERT_EQ(Seqmeter({"-a", "0", "-b", "-1", "-s", "org.y4m", "-r", "org.y4m", "-j", "org.json"}).status, 0);
    // In both cases the other list is rates.txt, which is complete, so the message must concern
    // the list under test, once as the first argument and once as the second.
    const RunCase cases[] = {
        {"a report of part of the file", {"part.txt", "rates.txt"}, {}, "",
         "Error: Report part.json named in file part.txt line 1 has no rate (the run did not read to the last frame): "
         "give RATE REPORT\n",
         255},
        {"a report of no encoded file", {"rates.txt", "noenc.txt"}, {{"noenc.txt", "org.json\n"}}, "",
         "Error: Report org.json named in file noenc.txt line 1 has no summary.encoded.rec.rate.kbps (a report of an "
         "encoded reconstruction has): give RATE REPORT\n",
         255},
    };
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Has to come before the run, as noenc.txt exists only through its case.
        WriteFiles(Dir(), c.files);
        const RunOutput run = RunSeqmeter(Dir(), c.words, limits);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.status, c.status);
    }
}

#else

TEST_F(Encoded, ABuildWithoutDecodingSaysHowToDecodeFirst)
{
    // A sound encode, so that the refusal comes from the build and not from the file.
    ASSERT_TRUE(Shell(Dir(), Ffmpeg("-i org.y4m -c:v ffv1 off.mkv")));
    const RunOutput run = Seqmeter({"-a", "0", "-b", "-1", "-s", "org.y4m", "-r", "off.mkv"});
    // The message is compared whole, including the command for the user to copy, which carries the
    // file's name both as input and in the output's name.
    EXPECT_EQ(run.err, "Error: seqmeter was built without decoding: decode off.mkv first (ffmpeg -i off.mkv -map 0:v:0 "
                       "-fps_mode passthrough -f yuv4mpegpipe -strict -1 off.mkv.y4m)\n");
    EXPECT_EQ(run.status, 255);
}

#endif

}  // namespace
