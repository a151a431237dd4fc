// seqmeter-align end to end: generated sequences with known drops, repeats
// and offsets, a still scene, a lagging reconstruction, real x264 encodes
// (FFmpeg as a black box), the list fed to seqmeter -l, and the errors.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "run_harness.h"

namespace {

// The tests pass this size to the program as the literal 96x64, so the two must change together.
constexpr int kWidth = 96;
constexpr int kHeight = 64;
// 4:2:0 at 8 bits: 6144 luma samples and 3072 chroma samples, 9216 bytes a frame.
constexpr size_t kFrameBytes = kWidth * kHeight * 3 / 2;

// Frame k of a picture that moves: a pattern shifted by 3 samples a frame,
// so that neighbouring originals differ by far more than the noise below.
std::string MovingFrame(int k)
{
    // Luma comes first, then both chroma planes as one run of bytes.
    std::string frame(kFrameBytes, '\0');
    // Samples stay within 128 - 90 and 128 + 90, that is 38 to 218, so the noise added later isn't
    // clipped. The picture also moves by 2 rows a frame, so the shift is not along the rows alone.
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            frame[static_cast<size_t>(y * kWidth + x)] = static_cast<char>(static_cast<unsigned char>(
                static_cast<int>(128 + 90 * std::sin(0.21 * (x + 3 * k)) * std::cos(0.13 * (y - 2 * k)))));
    // Chroma runs through 128 to 134 and is the same again 7 frames later, so it is the luma that
    // tells distant frames apart.
    for (size_t i = kWidth * kHeight; i < kFrameBytes; ++i)
        frame[i] = static_cast<char>(128 + (i + static_cast<size_t>(k)) % 7);
    return frame;
}

// Frames 0 to count - 1 of the moving picture, and a sequence of frames.
std::vector<std::string> MovingFrames(int count)
{
    std::vector<std::string> frames;
    for (int k = 0; k < count; ++k)
        frames.push_back(MovingFrame(k));
    return frames;
}

std::string Concatenated(const std::vector<std::string>& frames)
{
    std::string sequence;
    for (const std::string& frame : frames)
        sequence += frame;
    return sequence;
}

// Coding error: noise of a few levels, seeded by the frame.
std::string Noisy(const std::string& frame, unsigned seed, int amplitude)
{
    // The generator's sequence for a seed is fixed by the C++ standard, and the plain remainder
    // below keeps the noise the same with any standard library, which its distributions would not
    // promise.
    std::mt19937 random(seed);
    std::string noisy = frame;
    for (char& sample : noisy) {
        // The number of values from -amplitude to +amplitude: 7 for an amplitude of 3, so the
        // remainder 0 to 6 less 3 gives -3 to 3.
        const auto spread = static_cast<unsigned>(2 * amplitude + 1);
        // Read as unsigned first: where char is signed, a sample of 200 would otherwise count as
        // -56.
        const int value = static_cast<unsigned char>(sample) + static_cast<int>(random() % spread) - amplitude;
        // Held to 0 and 255, since a sample of 1 with noise of -3 would otherwise wrap round to
        // 254.
        sample = static_cast<char>(value < 0 ? 0 : value > 255 ? 255 : value);
    }
    return noisy;
}

// The form of the program's list on standard output, an original's number on each line: 3 and 4
// give "3\n4\n".
std::string Lines(const std::vector<int>& numbers)
{
    std::string text;
    for (const int k : numbers)
        text += std::to_string(k) + "\n";
    return text;
}

// What happened to the originals on their way into a reconstruction. Numbers are those of
// originals, counted from 0, not of reconstructed frames. An original named in both sets is left
// out, because the drop is looked at first.
struct Events {
    const char* name;
    // The first original shown. Those before it are the offset's and are not expected among the
    // dropped ones.
    int offset;
    std::set<int> dropped;   // originals no frame shows
    std::set<int> repeated;  // originals shown twice
};

// The reconstruction an event list makes of frames originals, and the list
// of originals it shows.
std::string Reconstruct(const std::vector<std::string>& originals, const Events& events, std::vector<int>& truth)
{
    // With 30 originals, offset 2, a drop of 12 and a repeat of 20, this shows originals 2 to 29,
    // less one and plus one: 28 frames.
    std::string rec;
    for (int k = events.offset; k < static_cast<int>(originals.size()); ++k) {
        if (events.dropped.count(k) != 0)
            continue;
        for (int copy = 0; copy < (events.repeated.count(k) != 0 ? 2 : 1); ++copy) {
            // The seed follows the reconstructed frame's place, so the two copies of a repeated
            // original carry different noise and can't be recognised by equal bytes. The list has
            // to come in empty, as it also serves as the count of frames made.
            rec += Noisy(originals[static_cast<size_t>(k)], static_cast<unsigned>(1000 + truth.size()), 3);
            truth.push_back(k);
        }
    }
    return rec;
}

// Runs seqmeter-align on one thread and with its readers on threads of
// their own: both must print and write the same.
RunOutput Align(const std::string& dir, std::vector<std::string> words)
{
    RunLimits limits;
    limits.executable = SeqmeterAlignPath();
    const RunOutput one = RunSeqmeter(dir, words, limits);
    // Read before the second run, which writes to the same name. The comparison covers the map
    // only where the caller passes -j map.json; without one, both sides are empty.
    const std::string map = FileExists(dir + "/map.json") ? ReadFile(dir + "/map.json") : "";
    // The words are this function's own copy, so the caller's list is left alone. The option goes
    // in front, before the file names.
    words.insert(words.begin(), {"-t", "4"});
    const RunOutput threaded = RunSeqmeter(dir, words, limits);
    // Differences are recorded without ending the test, and the first run's output is returned, so
    // that the caller can still compare it with the truth.
    EXPECT_EQ(threaded.out, one.out);
    EXPECT_EQ(threaded.err, one.err);
    EXPECT_EQ(threaded.status, one.status);
    EXPECT_EQ(FileExists(dir + "/map.json") ? ReadFile(dir + "/map.json") : "", map);
    return one;
}

// Each case builds a reconstruction whose true list is known, then expects that list on standard
// output and the same events in the map.
TEST(Align, KnownDropsRepeatsAndOffsets)
{
    const std::vector<std::string> originals = MovingFrames(60);
    const std::string org = Concatenated(originals);
    // An offset of 30 is the default window, the furthest step that is tried. The combined case
    // shows originals 3 to 59, less four and plus three: 56 frames.
    const Events cases[] = {
        {"nothing", 0, {}, {}},
        {"an offset", 4, {}, {}},
        {"the largest offset of the window", 30, {}, {}},
        {"one drop", 0, {20}, {}},
        {"a drop of several", 0, {20, 21, 22}, {}},
        {"one repeat", 0, {}, {33}},
        {"all together, 5 frames apart", 3, {10, 25, 26, 45}, {15, 20, 35}},
        // Near the ends an event has few frames to pay for itself.
        {"a drop at frame 2", 0, {2}, {}},
        {"a repeat three frames before the end", 0, {}, {57}},
        {"an offset of 1 and a drop two frames before the end", 1, {58}, {}},
    };
    for (const Events& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // Filled by Reconstruct while the files are written, so it is complete before the program
        // runs.
        std::vector<int> truth;
        WriteFiles(dir.path, {{"org.yuv", org}, {"rec.yuv", Reconstruct(originals, c, truth)}});
        const RunOutput output = Align(dir.path, {"-f", "96x64", "org.yuv", "rec.yuv", "-j", "map.json"});
        ASSERT_EQ(output.status, 0) << output.err;
        EXPECT_EQ(output.out, Lines(truth));
        const nlohmann::json map = nlohmann::json::parse(ReadFile(dir.path + "/map.json"));
        EXPECT_EQ(map["offset"], c.offset);
        // Dropped frames are numbered as originals, since no reconstructed frame stands for them;
        // repeated ones further down are numbered as reconstructed frames.
        EXPECT_EQ(map["dropped"].get<std::set<int>>(), c.dropped);
        EXPECT_EQ(map["frames"].size(), truth.size());
        std::set<int> repeatedFrames;
        // A frame is a repeat where it shows the same original as the one before it. With original
        // 33 shown twice at offset 0, frames 33 and 34 both show it, and the repeat is frame 34.
        // The loop starts at 1 because frame 0 has no predecessor.
        for (size_t r = 1; r < truth.size(); ++r)
            if (truth[r] == truth[r - 1])
                repeatedFrames.insert(static_cast<int>(r));
        EXPECT_EQ(map["repeated"].get<std::set<int>>(), repeatedFrames);
        // How sure each step is: the best other original measured, if any.
        for (const nlohmann::json& frame : map["frames"])
            EXPECT_TRUE(frame.contains("next_psnr") && (frame["next_psnr"].is_null() || frame["next_psnr"].is_number()));
    }
}

// Checks the summary on standard error against the map, then feeds the printed list back to
// seqmeter and expects the PSNR of each pair to agree with the map's.
TEST(Align, SummaryLineAndTheListForSeqmeter)
{
    const std::vector<std::string> originals = MovingFrames(30);
    const std::string org = Concatenated(originals);
    std::vector<int> truth;
    const Events events{"", 2, {12}, {20}};
    TempDir dir;
    WriteFiles(dir.path, {{"org.yuv", org}, {"rec.yuv", Reconstruct(originals, events, truth)}});
    const RunOutput aligned = Align(dir.path, {"-f", "96x64", "org.yuv", "rec.yuv", "-j", "map.json"});
    ASSERT_EQ(aligned.status, 0) << aligned.err;
    // The list is written just as it was printed: the output of one program has to serve unchanged
    // as the -l file of the other.
    WriteFile(dir.path + "/list.txt", aligned.out);
    const nlohmann::json map = nlohmann::json::parse(ReadFile(dir.path + "/map.json"));
    // The weakest match is the frame of least PSNR in the map.
    size_t weakest = 0;
    // The strict comparison keeps the earliest frame where two share the least PSNR.
    for (size_t r = 0; r < map["frames"].size(); ++r)
        if (map["frames"][r]["psnr"].get<double>() < map["frames"][weakest]["psnr"].get<double>())
            weakest = r;
    char psnr[32];
    std::snprintf(psnr, sizeof psnr, "%f", map["frames"][weakest]["psnr"].get<double>());
    // The repeated frame's number: original 20 stands at place 20 - 2 for the offset - 1 for the
    // dropped 12, which is 17, and its second copy one later, at 18.
    EXPECT_EQ(aligned.err, std::to_string(truth.size()) + " frames, offset 2, dropped originals: 12, repeated frames: " +
                               std::to_string(20 - 2 - 1 + 1) + ", weakest match: frame " + std::to_string(weakest) +
                               " at " + psnr + " dB\n");
    // The list measures the aligned pairs: seqmeter's all column is each
    // pair's PSNR in the map.
    const RunOutput measured =
        RunSeqmeter(dir.path, {"-a", "0", "-b", "-1", "-f", "96x64", "-s", "org.yuv", "-r", "rec.yuv", "-l", "list.txt"});
    ASSERT_EQ(measured.status, 0) << measured.err;
    std::string expected;
    size_t line = 0;
    // One turn a line of the output: the text after the last space is the column compared, as
    // printed with six decimals, against the map's frame of the same place.
    for (size_t start = 0; start < measured.out.size(); ++line) {
        const size_t end = measured.out.find('\n', start);
        const std::string values = measured.out.substr(start, end - start);
        char all[32];
        std::snprintf(all, sizeof all, "%f", map["frames"][line]["psnr"].get<double>());
        EXPECT_EQ(values.substr(values.rfind(' ') + 1), all) << "frame " << line;
        start = end + 1;
    }
    // Without this, a measurement that stopped early would pass, as the loop only compares the
    // lines it finds.
    EXPECT_EQ(line, truth.size());
}

// Since the originals are byte for byte the same, a reconstructed frame has the same PSNR against
// each of them. Any step other than +1 then gains nothing and costs its penalty, so the plain
// order has to win.
TEST(Align, StillSceneKeepsItsOrder)
{
    // Every original alike: nothing tells them apart, so every step is +1.
    const std::string still = MovingFrame(0);
    std::string org;
    std::string rec;
    for (int k = 0; k < 20; ++k) {
        org += still;
        // The noise differs from frame to frame, so the reconstructed frames themselves are not
        // alike.
        rec += Noisy(still, static_cast<unsigned>(k), 2);
    }
    TempDir dir;
    WriteFiles(dir.path, {{"org.yuv", org}, {"rec.yuv", rec}});
    const RunOutput output = Align(dir.path, {"-f", "96x64", "org.yuv", "rec.yuv"});
    ASSERT_EQ(output.status, 0) << output.err;
    std::vector<int> order;
    for (int k = 0; k < 20; ++k)
        order.push_back(k);
    EXPECT_EQ(output.out, Lines(order));
}

// The reconstruction from a decoder's pipe: read once, in order, with the
// same list, map and summary as from the decoded file. Raw with -f on
// standard input, YUV4MPEG2 through a FIFO in small pieces, and a still
// scene, where many ways through a frame stay open.
TEST(Align, ReconstructionFromAStream)
{
    // Sixty moving originals, with offset, drops and repeats as in the combined case of the first
    // test, give the moving material.
    const std::vector<std::string> originals = MovingFrames(60);
    const std::string org = Concatenated(originals);
    std::vector<int> truth;
    const std::string moving =
        Reconstruct(originals, Events{"", 3, {10, 25, 26, 45}, {15, 20, 35}}, truth);
    std::string still;
    std::string stillOrg;
    for (int k = 0; k < 20; ++k) {
        stillOrg += originals[0];
        still += Noisy(originals[0], static_cast<unsigned>(k), 2);
    }
    // Wraps raw frames as YUV4MPEG2: one header line, then a FRAME line before each 9216 bytes.
    // The size in the header has to agree with kWidth and kHeight.
    const auto y4m = [](const std::string& frames) {
        std::string file = "YUV4MPEG2 W96 H64 F30:1 C420jpeg\n";
        for (size_t at = 0; at < frames.size(); at += kFrameBytes)
            file += "FRAME\n" + frames.substr(at, kFrameBytes);
        return file;
    };
    struct Case {
        const char* name;
        std::string org;
        std::string rec;
        bool fifo;
    } const cases[] = {
        {"raw on standard input", org, moving, false},
        {"YUV4MPEG2 through a FIFO", org, moving, true},
        {"a still scene", stillOrg, still, false},
    };
    RunLimits limits;
    limits.executable = SeqmeterAlignPath();
    for (const Case& c : cases) {
        // Each case runs with one thread and with four, since the stream is to give the file's
        // results under both.
        for (const char* threads : {"1", "4"}) {
            SCOPED_TRACE(testing::Message() << c.name << ", -t " << threads);
            TempDir dir;
            WriteFiles(dir.path, {{"org.yuv", c.org}, {"rec.yuv", c.rec}, {"rec.y4m", y4m(c.rec)}});
            // The decoded file's run is the yardstick. Its map has a name of its own, so that both
            // maps are there to compare at the end.
            const RunOutput file =
                RunSeqmeter(dir.path, {"-t", threads, "-f", "96x64", "-j", "file.json", "org.yuv", "rec.yuv"}, limits);
            ASSERT_EQ(file.status, 0) << file.err;
            RunLimits streamed = limits;
            // Below 0 means that no writer was started, as in the cases on standard input.
            int writer = -1;
            std::vector<std::string> words = {"-t", threads, "-f", "96x64", "-j", "stream.json", "org.yuv"};
            if (c.fifo) {
                const std::string fifo = dir.path + "/rec.fifo";
                ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
                // Started before the program: opening a FIFO to read waits until someone opens it
                // to write.
                writer = StartWriter(fifo, y4m(c.rec), 4096, 50);
                words.push_back("rec.fifo");
            } else {
                // The same raw bytes as the file's run read, this time named by "-" and read from
                // standard input.
                streamed.stdinPath = dir.path + "/rec.yuv";
                words.push_back("-");
            }
            const RunOutput stream = RunSeqmeter(dir.path, words, streamed);
            if (writer >= 0) {
                // Checked before the results are compared, so that a writer that failed shows up
                // as itself and not just as a different list.
                EXPECT_EQ(FinishWriter(writer), 0);
            }
            EXPECT_EQ(stream.status, 0) << stream.err;
            EXPECT_EQ(stream.out, file.out);
            EXPECT_EQ(stream.err, file.err);
            EXPECT_EQ(ReadFile(dir.path + "/stream.json"), ReadFile(dir.path + "/file.json"));
        }
    }
    // The moving case's list is the truth, and the same through a stream.
    TempDir dir;
    // The loop above compares the stream with the file only, and would pass if both were wrong in
    // the same way. This run is held against the list Reconstruct made.
    WriteFiles(dir.path, {{"org.yuv", org}, {"rec.yuv", moving}});
    RunLimits stdinLimits = limits;
    stdinLimits.stdinPath = dir.path + "/rec.yuv";
    EXPECT_EQ(RunSeqmeter(dir.path, {"-f", "96x64", "org.yuv", "-"}, stdinLimits).out, Lines(truth));
}

// Mixes each original with the one before it, and leaves one out, to see that the blend doesn't
// pull the alignment back by a frame.
TEST(Align, ReconstructionThatLagsBehind)
{
    // Each decoded frame holds a third of the original before it: closer to
    // its own original than to any other, still.
    const std::vector<std::string> originals = MovingFrames(40);
    const std::string org = Concatenated(originals);
    std::string rec;
    std::vector<int> truth;
    // Starts at 1, as original 0 has none before it to mix in; the true list so begins with an
    // offset of 1.
    for (int k = 1; k < 40; ++k) {
        // Original 17 is dropped, yet a third of it still shows in the next frame, which must be
        // matched to 18 all the same.
        if (k == 17)
            continue;
        std::string frame = originals[static_cast<size_t>(k)];
        // A sample of 90 after one of 30 becomes (2 * 90 + 30) / 3 = 70: 20 from its own original
        // and 40 from the one before. Twice the distance is about 6 dB of PSNR in favour of the
        // right one.
        for (size_t i = 0; i < frame.size(); ++i)
            frame[i] = static_cast<char>((2 * static_cast<unsigned char>(frame[i]) +
                                          static_cast<unsigned char>(originals[static_cast<size_t>(k - 1)][i])) / 3);
        rec += frame;
        truth.push_back(k);
    }
    TempDir dir;
    WriteFiles(dir.path, {{"org.yuv", org}, {"rec.yuv", rec}});
    const RunOutput output = Align(dir.path, {"-f", "96x64", "org.yuv", "rec.yuv"});
    ASSERT_EQ(output.status, 0) << output.err;
    EXPECT_EQ(output.out, Lines(truth));
}

// FFmpeg makes the material: a moving and a slowly moving clip, x264 at a
// low quality, decoded; frames are then removed and repeated.
bool MakeEncode(const std::string& dir, const std::string& source, const std::string& name, int crf = 38)
{
    // Three commands joined so that the first failure stops the rest: the source as raw video in
    // NAME.yuv, its encode in NAME.mkv, and the decoded encode in NAME-dec.yuv. Raw video carries
    // no size, so the second command states 160x120, and the source has to be of that size.
    const std::string command = "cd '" + dir + "' && ffmpeg -v error -nostdin -f lavfi -i '" + source +
                                "' -frames:v 80 -pix_fmt yuv420p -f rawvideo -y " + name +
                                ".yuv && ffmpeg -v error -nostdin -f rawvideo -s 160x120 -pix_fmt yuv420p -i " + name +
                                ".yuv -c:v libx264 -preset veryfast -crf " + std::to_string(crf) + " -y " + name +
                                ".mkv && ffmpeg -v error -nostdin -i " + name + ".mkv -f rawvideo -pix_fmt yuv420p -y " +
                                name + "-dec.yuv";
    return std::system(command.c_str()) == 0;
}

// The events are made after decoding, so the errors are those of a real encoder while the true
// list is still known exactly.
TEST(Align, RealEncodesWithFramesRemovedAndRepeated)
{
    // Skipped rather than failed where FFmpeg isn't installed.
    if (std::system("command -v ffmpeg > /dev/null") != 0)
        GTEST_SKIP() << "FFmpeg makes this test's material";
    struct Clip {
        const char* name;
        const char* source;
        int crf;
    } const clips[] = {
        {"moving", "testsrc2=s=160x120:r=25", 38},
        // Ten times slower: neighbouring frames differ little, and a decoded
        // frame may be nearer the previous original than its own.
        {"slow", "testsrc2=s=160x120:r=250", 38},
        {"slow", "testsrc2=s=160x120:r=250", 28},
    };
    // Of the 80 originals, 1 to 79 are shown, less three and plus two: 78 frames. The two drops
    // side by side ask for one step of +3.
    const Events events{"", 1, {12, 40, 41}, {25, 60}};
    for (const Clip& clip : clips) {
        SCOPED_TRACE(testing::Message() << clip.name << ", crf " << clip.crf);
        TempDir dir;
        ASSERT_TRUE(MakeEncode(dir.path, clip.source, clip.name, clip.crf));
        const std::string decoded = ReadFile(dir.path + "/" + clip.name + "-dec.yuv");
        const size_t frameBytes = 160 * 120 * 3 / 2;
        std::string rec;
        std::vector<int> truth;
        // The bound 80 is the frame count MakeEncode asks for.
        for (int k = events.offset; k < 80; ++k) {
            if (events.dropped.count(k) != 0)
                continue;
            for (int copy = 0; copy < (events.repeated.count(k) != 0 ? 2 : 1); ++copy) {
                // Frames are cut out by their place: a frame has 28800 bytes, so frame 2 starts at
                // byte 57600. The two copies of a repeated frame are identical here, unlike those
                // Reconstruct makes.
                rec += decoded.substr(static_cast<size_t>(k) * frameBytes, frameBytes);
                truth.push_back(k);
            }
        }
        WriteFile(dir.path + "/rec.yuv", rec);
        const RunOutput output =
            Align(dir.path, {"-f", "160x120", std::string(clip.name) + ".yuv", "rec.yuv"});
        ASSERT_EQ(output.status, 0) << output.err;
        EXPECT_EQ(output.out, Lines(truth));
    }
}

// A frame-rate conversion there and back (FFmpeg's fps filter) leaves out
// a frame and repeats another every few frames: events a few frames apart,
// each of which must pay for itself. The truth comes from the same
// conversion of the originals, where each frame is one original byte for
// byte.
TEST(Align, FrameRateConversions)
{
    if (std::system("command -v ffmpeg > /dev/null") != 0)
        GTEST_SKIP() << "FFmpeg makes this test's material";
    TempDir dir;
    const std::string ff = "cd '" + dir.path + "' && ffmpeg -v error -nostdin -y ";
    // Options for reading raw video, placed before the input. The rate matters: raw files carry
    // none, and the fps filter chooses frames by their times.
    const std::string raw = "-f rawvideo -s 160x120 -pix_fmt yuv420p -r 30 ";
    // Makes the 90 originals and a decoded encode of them once; the conversions below all start
    // from these two files.
    ASSERT_EQ(std::system((ff + "-f lavfi -i testsrc2=s=160x120:r=30 -frames:v 90 -pix_fmt yuv420p -f rawvideo org.yuv && " +
                           ff + raw + "-i org.yuv -c:v libx264 -preset veryfast -crf 28 enc.mkv && " + ff +
                           "-i enc.mkv -f rawvideo -pix_fmt yuv420p dec.yuv")
                              .c_str()),
              0);
    const size_t frameBytes = 160 * 120 * 3 / 2;
    const std::string org = ReadFile(dir.path + "/org.yuv");
    // From a frame's bytes to its number. Were two originals identical, the first one's number
    // would be kept.
    std::map<std::string, int> originals;
    for (size_t k = 0; k * frameBytes < org.size(); ++k)
        originals.emplace(org.substr(k * frameBytes, frameBytes), static_cast<int>(k));
    // The pairs go down to a lower rate and back to 30, which drops frames and then repeats
    // others. The last one only goes down, from 30 to 25, and so drops one frame in six without
    // repeats.
    for (const char* conversion : {"fps=25,fps=30", "fps=24,fps=30", "fps=20,fps=30", "fps=25"}) {
        SCOPED_TRACE(conversion);
        // The filter decides by time and not by content, so the originals and the decoded frames
        // go through the same choice, and conv.yuv tells which original each frame of rec.yuv
        // comes from.
        ASSERT_EQ(std::system((ff + raw + "-i org.yuv -vf " + conversion + " -f rawvideo conv.yuv && " + ff + raw +
                               "-i dec.yuv -vf " + conversion + " -f rawvideo rec.yuv")
                                  .c_str()),
                  0);
        const std::string converted = ReadFile(dir.path + "/conv.yuv");
        std::vector<int> truth;
        for (size_t r = 0; r * frameBytes < converted.size(); ++r) {
            const auto found = originals.find(converted.substr(r * frameBytes, frameBytes));
            // Ends the test before the missing entry would be read on the next line.
            ASSERT_NE(found, originals.end()) << "a converted frame is no original";
            truth.push_back(found->second);
        }
        const RunOutput output = Align(dir.path, {"-f", "160x120", "org.yuv", "rec.yuv"});
        ASSERT_EQ(output.status, 0) << output.err;
        EXPECT_EQ(output.out, Lines(truth));
    }
}

// Runs the program on bad arguments and bad files, and expects the exact text on both outputs and
// the exit status, with one thread and with several. One case is a success: a file whose name only
// looks like a pattern.
TEST(Align, Errors)
{
    const std::string usage =
        "Usage: seqmeter-align [-f WIDTHxHEIGHT[:PIXFMT]] [-w WINDOW] [-P DB] [-j MAP] [-t N] ORIGINAL RECONSTRUCTED\n"
        "   ORIGINAL, RECONSTRUCTED: sequence files, raw with -f or .y4m; RECONSTRUCTED may be a stream (-, a FIFO)\n"
        "   WINDOW: the most originals one frame may step past the frame before (30)\n"
        "   DB: the decibels a step other than +1 costs (3)\n";
    // The sample cases place one bad value by count. At 16x16 in 4:2:0 a frame has 256 luma and
    // 128 chroma samples, 384 together, so sample 384 + 300 is the 45th chroma sample of frame 1.
    // Where both files are bad, the message must name the reconstruction's frame 0, not the
    // original's frame 1. Bytes of 0x80 read in pairs make 0x8080, or 32896, above the 4095 of 12
    // bits.
    const RunCase cases[] = {
        {"one file", {"org.yuv"}, {}, "", usage, 255},
        {"an unknown option", {"-x", "1", "org.yuv", "rec.yuv"}, {}, "", "Error: Unknown option -x\n", 255},
        {"a thread count with a sign", {"-t", "-2", "-f", "4x4", "org.yuv", "rec.yuv"}, {}, "",
         "Error: Unsupported thread count -2\n", 255},
        {"a window of 0", {"-w", "0", "-f", "4x4", "org.yuv", "rec.yuv"}, {}, "",
         "Error: Unsupported window 0 (a whole number from 1 to 1000)\n", 255},
        {"a window with a sign", {"-w", "+3", "-f", "4x4", "org.yuv", "rec.yuv"}, {}, "",
         "Error: Unsupported window +3 (a whole number from 1 to 1000)\n", 255},
        {"a negative penalty", {"-P", "-1", "-f", "4x4", "org.yuv", "rec.yuv"}, {}, "",
         "Error: Unsupported penalty -1 (a number of decibels from 0 to 100)\n", 255},
        {"a penalty that is no number", {"-P", "3dB", "-f", "4x4", "org.yuv", "rec.yuv"}, {}, "",
         "Error: Unsupported penalty 3dB (a number of decibels from 0 to 100)\n", 255},
        {"a penalty above 100", {"-P", "100.5", "-f", "4x4", "org.yuv", "rec.yuv"}, {}, "",
         "Error: Unsupported penalty 100.5 (a number of decibels from 0 to 100)\n", 255},
        {"no format", {"org.yuv", "rec.yuv"}, {}, "",
         "Error: No frame format for org.yuv: give -f WIDTHxHEIGHT[:PIXFMT] or a .y4m file\n", 255},
        {"a bad format", {"-f", "4x", "org.yuv", "rec.yuv"}, {}, "",
         "Error: Unsupported frame format 4x: the size must be WIDTHxHEIGHT, two whole numbers above 0\n", 255},
        {"a missing file", {"-f", "4x4", "org.yuv", "rec.yuv"}, {{"rec.yuv", Flat(24, 0)}}, "",
         "Error: Can't find file org.yuv\n", 255},
        {"no frames", {"-f", "4x4", "org.yuv", "rec.yuv"}, {{"org.yuv", Flat(24, 0)}, {"rec.yuv", ""}}, "",
         "Error: Can't find frame 0 in file rec.yuv\n", 255},
        {"formats that differ", {"org.y4m", "rec.y4m"},
         {{"org.y4m", "YUV4MPEG2 W4 H4 C420jpeg\nFRAME\n" + Flat(24, 0)},
          {"rec.y4m", "YUV4MPEG2 W4 H4 Cmono\nFRAME\n" + Flat(16, 0)}},
         "", "Error: Files org.y4m and rec.y4m have different frame formats (4x4:yuv420p and 4x4:gray)\n", 255},
        {"an original that is a stream", {"-f", "4x4", "-", "rec.yuv"}, {}, "",
         "Error: File - is a stream: seqmeter-align reads the original at random, from a sequence file\n", 255},
        {"an empty stream", {"org.y4m", "-"}, {{"org.y4m", "YUV4MPEG2 W4 H4 Cmono\nFRAME\n" + Flat(16, 0)}}, "",
         "Error: Stream - is empty\n", 255},
        {"a frame-file pattern", {"-f", "4x4", "org%03d.yuv", "rec.yuv"}, {{"rec.yuv", Flat(24, 0)}}, "",
         "Error: seqmeter-align reads sequence files (.yuv with -f, or .y4m), not frame-file patterns such as "
         "org%03d.yuv\n",
         255},
        {"a file whose name looks like a pattern is a file", {"-f", "4x4:gray", "org%03d.yuv", "rec.yuv"},
         {{"org%03d.yuv", Flat(16, 0)}, {"rec.yuv", Flat(16, 0)}}, "0\n",
         "1 frame, offset 0, dropped originals: none, repeated frames: none, weakest match: frame 0 at 98.130804 dB\n",
         0},
        {"a 10-bit sample above 1023 in an original", {"-f", "2x2:gray10le", "org.yuv", "rec.yuv"},
         {{"org.yuv", Flat16(4, 5) + Flat16(3, 5) + Flat16(1, 1024)}, {"rec.yuv", Flat16(8, 5)}}, "",
         "Error: Sample above 1023 in frame 1 of file org.yuv\n", 255},
        // 16x16: the luma plane is reduced as it is read, and the rest of a
        // reconstructed frame read only as it is measured, later.
        {"a 10-bit sample above 1023 in a reconstructed frame's chroma", {"-f", "16x16:yuv420p10le", "org.yuv", "rec.yuv"},
         {{"org.yuv", Flat16(3 * 384, 5)}, {"rec.yuv", Flat16(384 + 300, 5) + Flat16(1, 1024) + Flat16(83, 5)}}, "",
         "Error: Sample above 1023 in frame 1 of file rec.yuv\n", 255},
        {"the reconstruction's chroma before a later original's luma", {"-f", "16x16:yuv420p10le", "org.yuv", "rec.yuv"},
         {{"org.yuv", Flat16(3 * 384, 5) + Flat16(1, 1024) + Flat16(383, 5)},
          {"rec.yuv", Flat16(300, 5) + Flat16(1, 1024) + Flat16(83 + 384, 5)}},
         "", "Error: Sample above 1023 in frame 0 of file rec.yuv\n", 255},
        {"8-bit samples read as 12-bit", {"-f", "4x2:gray12le", "org.yuv", "rec.yuv"},
         {{"org.yuv", Flat(16, 0)}, {"rec.yuv", Flat(16, 0x80)}}, "",
         "Error: Sample above 4095 in frame 0 of file rec.yuv\n", 255},
        {"a map with no place", {"-f", "4x4", "-j", "missing/map.json", "org.yuv", "rec.yuv"},
         {{"org.yuv", Flat(24, 0)}, {"rec.yuv", Flat(24, 0)}}, "", "Error: Can't write file missing/map.json\n", 255},
    };
    RunLimits limits;
    limits.executable = SeqmeterAlignPath();
    for (const RunCase& c : cases) {
        for (const bool threaded : {false, true}) {
            RunCase run = c;
            // The case with a single word tests a missing argument and runs unchanged both times.
            // The option goes in front of the others, on a copy, so the table stays as it is.
            if (threaded && c.words.size() > 1)
                run.words.insert(run.words.begin(), {"-t", "3"});
            // A new directory for each run, so that a case that needs a file to be missing can't
            // find one left by another.
            TempDir dir;
            ExpectRun(dir.path, run, limits);
        }
    }
}

// A map that cannot be written leaves nothing on standard output: the list
// follows the map. A limit on file sizes stands for a full disk.
TEST(Align, MapThatCannotBeWrittenPrintsNoList)
{
    TempDir dir;
    std::string org;
    for (int k = 0; k < 40; ++k)
        org += MovingFrame(k);
    // The reconstruction is the original itself, so the alignment has nothing to fail on and the
    // map is the one thing that can go wrong.
    WriteFiles(dir.path, {{"org.yuv", org}, {"rec.yuv", org}});
    RunLimits limits;
    limits.executable = SeqmeterAlignPath();
    // Below the size of a map of 40 frames. The list would need just 110 bytes, ten lines of two
    // and thirty of three, so it is missing because it was not printed and not because of the
    // limit.
    limits.fileSizeBytes = 1024;
    for (const char* threads : {"1", "4"}) {
        SCOPED_TRACE(threads);
        const RunOutput output = RunSeqmeter(
            dir.path, {"-t", threads, "-f", "96x64", "-j", "map.json", "org.yuv", "rec.yuv"}, limits);
        EXPECT_EQ(output.out, "");
        EXPECT_EQ(output.err, "Error: Can't write file map.json\n");
        EXPECT_EQ(output.status, 255);
        // The part written before the limit struck must be gone as well, so that no one takes a
        // cut-off map for a whole one.
        EXPECT_FALSE(FileExists(dir.path + "/map.json"));
    }
}

}  // namespace
