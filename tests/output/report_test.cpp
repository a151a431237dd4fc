// End-to-end runs with a JSON report (-j): what the document holds, and that
// it appears only after a complete run.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "run_harness.h"

namespace {

using nlohmann::json;

// Six decimals is the form of the program's value lines, so a double from the report can be
// compared with them as text and needs no tolerance: 42.11020369539948 becomes 42.110204.
std::string Printed(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%f", value);
    return text;
}

// Splits text in which each line ends with a line break. The last break opens no further line: for
// two lines of one character each, start reaches 4, the size of the text, after the second, and
// the loop ends with two entries. Empty text gives none.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Every frame's PSNR, printed with %f in column order, gives its value line.
void ExpectValuesMatchLines(const json& report, const std::string& out)
{
    const std::vector<std::string> lines = Lines(out);
    // A mismatch returns from this helper before the loop can index past the frames; the calling
    // test itself goes on.
    ASSERT_EQ(report["frames"].size(), lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string line;
        // The order has to come from the columns array, since nlohmann::json sorts an object's
        // keys by default: walking psnr itself would give all, u, v, y where the value line has y,
        // u, v, all.
        for (const json& column : report["columns"]) {
            if (!line.empty())
                line += ' ';
            line += Printed(report["frames"][i]["psnr"][column.get<std::string>()].get<double>());
        }
        EXPECT_EQ(line, lines[i]) << "frame " << i;
    }
}

// Text that is not valid JSON makes parse throw, which fails the test. Comparisons of the parsed
// result ignore key order and white space.
json ReadReport(const std::string& path)
{
    return json::parse(ReadFile(path));
}

TEST(Report, ExampleSequenceAsExpected)
{
    TempDir outputs;
    const std::string path = outputs.path + "/report.json";
    // The example names are relative to the source directory, while the report path leads into the
    // temporary one, so the report is not written among the sources.
    const RunOutput output = RunSeqmeter(SEQMETER_SOURCE_DIR,
                                         {"-a", "0", "-b", "4", "-s", "examples/org%03d.y", "-r", "examples/rec%03d.y", "-j", path});
    // A failed run may leave no report, so the test stops here with the program's own message
    // instead of failing later in the parser.
    ASSERT_EQ(output.status, 0) << output.err;
    EXPECT_EQ(output.out, ReadFile(SEQMETER_SOURCE_DIR "/examples/expected-output.txt"));
    const json report = ReadReport(path);
    EXPECT_EQ(report, ReadReport(SEQMETER_SOURCE_DIR "/examples/expected-report.json"));
    ExpectValuesMatchLines(report, output.out);
}

TEST(Report, SummaryWorkedOutByHand)
{
    // Three frames of four samples, off by 1, by 2 and not at all:
    // SSE 4, 16, 0. Mean of 48.130804, 42.110204 and 98.130804; global
    // 10 log10(65025 / (20 / 12)).
    TempDir dir;
    // The list maps positions 5, 6 and 7 to original frames 0, 1 and 2, and -d 0 starts the
    // reconstruction at frame 0. Position and frame number therefore differ, and a report that
    // mixed them up would fail.
    WriteFiles(dir.path, {{"o0", Flat(4, 10)}, {"r0", Flat(4, 11)}, {"o1", Flat(4, 10)}, {"r1", Flat(4, 12)},
                          {"o2", Flat(4, 10)}, {"r2", Flat(4, 10)}, {"list", "0\n1\n2\n"}});
    const RunOutput output =
        RunSeqmeter(dir.path, {"-a", "5", "-b", "7", "-d", "0", "-s", "o%d", "-r", "r%d", "-l", "list", "-j", "r.json"});
    ASSERT_EQ(output.status, 0) << output.err;
    const json report = ReadReport(dir.path + "/r.json");
    EXPECT_EQ(report["version"], "1.0.0");
    // Without -f there are no planes to tell apart, so the whole file is one column and the format
    // is null.
    EXPECT_EQ(report["columns"], json::parse(R"(["all"])"));
    EXPECT_TRUE(report["format"].is_null());
    // The whole object is compared, so a setting that is added, dropped or renamed fails here. No
    // -o was given, hence the null psnrfile.
    EXPECT_EQ(report["settings"], json::parse(R"({"nStart":5,"nEnd":7,"nStartRec":0,"orgfile":"o%d","recfile":"r%d",
                                                  "psnrfile":null,"listfile":"list"})"));
    // Four samples off by 2 give an SSE of 4 x 4 = 16 and an MSE of 4, so the PSNR is 10
    // log10(65025 / 4).
    EXPECT_EQ(report["frames"][1], json::parse(R"({"position":6,"org_frame":1,"rec_frame":1,"org_file":"o1",
        "rec_file":"r1","samples":{"all":4},"sse":{"all":16},"psnr":{"all":42.11020369539948}})"));
    const json& psnr = report["summary"]["psnr"];
    EXPECT_EQ(report["summary"]["frames"], 3);
    // The mean averages the decibels: (48.130804 + 42.110204 + 98.130804) / 3.
    EXPECT_EQ(Printed(psnr["mean"]["all"].get<double>()), "62.790604");
    // The global figure pools the errors before the logarithm is taken, so the identical frame's
    // high PSNR lifts it far less than it lifts the mean.
    EXPECT_EQ(Printed(psnr["global"]["all"].get<double>()), "45.912316");
    EXPECT_EQ(Printed(psnr["min"]["all"].get<double>()), "42.110204");
    EXPECT_EQ(Printed(psnr["max"]["all"].get<double>()), "98.130804");
    ExpectValuesMatchLines(report, output.out);
}

TEST(Report, IdenticalFramesAndPlanes)
{
    // A gray frame and a 4:2:0 sequence: the global value of identical
    // frames floors like a frame's own.
    TempDir dir;
    // A 4x4 frame in 4:2:0 takes 16 + 4 + 4 = 24 bytes, so the 48 bytes of o.yuv are two frames.
    WriteFiles(dir.path, {{"o.yuv", Flat(48, 3)}, {"g", Flat(4, 9)}});
    const RunOutput planes =
        RunSeqmeter(dir.path, {"-a", "0", "-b", "1", "-s", "o.yuv", "-r", "o.yuv", "-f", "4x4", "-j", "p.json"});
    ASSERT_EQ(planes.status, 0) << planes.err;
    const json report = ReadReport(dir.path + "/p.json");
    EXPECT_EQ(report["columns"], json::parse(R"(["y","u","v","all"])"));
    EXPECT_EQ(report["format"], json::parse(R"({"width":4,"height":4,"pixel_format":"yuv420p","bit_depth":8})"));
    // The all column counts the three planes together: 16 + 4 + 4 = 24 samples.
    EXPECT_EQ(report["frames"][1]["samples"], json::parse(R"({"y":16,"u":4,"v":4,"all":24})"));
    EXPECT_EQ(report["frames"][1]["sse"], json::parse(R"({"y":0,"u":0,"v":0,"all":0})"));
    EXPECT_EQ(report["frames"][1]["org_frame"], 1);
    // An MSE of zero has no finite PSNR. With the MSE floored at 1e-5, 10 log10(65025 / 0.00001)
    // gives 98.130804, and mean, global, min and max must agree on it in each column.
    for (const char* figure : {"mean", "global", "min", "max"})
        for (const char* column : {"y", "u", "v", "all"})
            EXPECT_EQ(Printed(report["summary"]["psnr"][figure][column].get<double>()), "98.130804") << figure << column;
    ExpectValuesMatchLines(report, planes.out);

    const RunOutput gray = RunSeqmeter(dir.path, {"-a", "0", "-b", "0", "-s", "g", "-r", "g", "-f", "2x2:gray", "-j", "g.json"});
    ASSERT_EQ(gray.status, 0) << gray.err;
    // A gray format has a single plane, and its column is named y with no all beside it.
    EXPECT_EQ(ReadReport(dir.path + "/g.json")["columns"], json::parse(R"(["y"])"));
}

TEST(Report, SumsPast53BitsAreExact)
{
    // 2048 x 1025 16-bit samples, 0 against 65535: 4294836225 each, a sum
    // above 2^53 that a double would round.
    const size_t samples = 2048 * 1025;
    TempDir dir;
    // Two bytes make a sample, and filling both with 255 gives 65535 whatever the byte order.
    WriteFiles(dir.path, {{"o", Flat(2 * samples, 0)}, {"r", Flat(2 * samples, 255)}});
    const RunOutput output =
        RunSeqmeter(dir.path, {"-a", "0", "-b", "0", "-s", "o", "-r", "r", "-f", "2048x1025:gray16le", "-j", "r.json"});
    ASSERT_EQ(output.status, 0) << output.err;
    const std::string text = ReadFile(dir.path + "/r.json");
    // The raw text is searched as well, because a parser would also accept the sum written with an
    // exponent or a decimal point. The digits must stand there in full.
    EXPECT_NE(text.find("\"sse\":{\"y\":9015720203520000}"), std::string::npos);
    EXPECT_EQ(ReadReport(dir.path + "/r.json")["frames"][0]["sse"]["y"].get<uint64_t>(), 4294836225ull * samples);
}

TEST(Report, OnlyAfterACompleteRun)
{
    TempDir dir;
    // r.json exists before the run, so the test can tell a report left alone from one that was
    // emptied or replaced.
    WriteFiles(dir.path, {{"o0", Flat(4, 1)}, {"r0", Flat(4, 1)}, {"r.json", "old report\n"}});
    // The second frame is missing: the old report stays, and nothing else is left behind.
    const RunOutput failed = RunSeqmeter(dir.path, {"-a", "0", "-b", "1", "-s", "o%d", "-r", "r%d", "-j", "r.json"});
    // Position 0 was measured and printed before o1 turned out to be missing; value lines already
    // written are not taken back.
    EXPECT_EQ(failed.out, kIdentical);
    EXPECT_EQ(failed.err, "Error: Can't find file o1\n");
    EXPECT_EQ(failed.status, 255);
    EXPECT_EQ(ReadFile(dir.path + "/r.json"), "old report\n");
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path))
        ++entries;
    // The three entries are o0, r0 and r.json. A partly written report under another name would be
    // a fourth.
    EXPECT_EQ(entries, 3u);

    // A complete run replaces it; a later -j wins, and an empty one writes nothing.
    const RunOutput complete =
        RunSeqmeter(dir.path, {"-a", "0", "-b", "0", "-s", "o%d", "-r", "r%d", "-j", "x.json", "-j", "r.json"});
    EXPECT_EQ(complete.status, 0);
    EXPECT_EQ(ReadReport(dir.path + "/r.json")["summary"]["frames"], 1);
    // The earlier -j is overridden completely: its file is not even created.
    EXPECT_FALSE(FileExists(dir.path + "/x.json"));
    const RunOutput none = RunSeqmeter(dir.path, {"-a", "0", "-b", "0", "-s", "o%d", "-r", "r%d", "-j", ""});
    EXPECT_EQ(none.out, kIdentical);
    EXPECT_EQ(none.status, 0);
}


TEST(Report, AnyFileNameParses)
{
    // A quote, a backslash, a control character and bytes that are not UTF-8,
    // which arrive as U+FFFD.
    const std::string name = std::string("q\"b\\c\x01") + "\xff\xfe" + "\xc3\xa9.y";
    TempDir dir;
    WriteFiles(dir.path, {{name, Flat(4, 1)}});
    const RunOutput output = RunSeqmeter(dir.path, {"-a", "0", "-b", "0", "-s", name, "-r", name, "-j", "r.json"});
    ASSERT_EQ(output.status, 0) << output.err;
    const json report = ReadReport(dir.path + "/r.json");
    // EF BF BD is U+FFFD in UTF-8. It appears twice because each invalid byte is replaced on its
    // own.
    const std::string expected = std::string("q\"b\\c\x01") + "\xef\xbf\xbd\xef\xbf\xbd" + "\xc3\xa9.y";
    EXPECT_EQ(report["frames"][0]["org_file"], expected);
    EXPECT_EQ(report["settings"]["recfile"], expected);
}

// What a run left unmeasured: each side's frames after its last one
// measured, where its frame count is known, at any thread count.
TEST(Report, FramesLeftOnEachSide)
{
    const std::string gray = "YUV4MPEG2 W2 H2 Cmono\n";
    // Builds a stream of 2x2 mono frames, each a FRAME line followed by four samples, so the
    // argument is exactly the frame count the program can find.
    const auto y4m = [&gray](int frames) {
        std::string file = gray;
        for (int k = 0; k < frames; ++k)
            file += "FRAME\n" + Flat(4, 0);
        return file;
    };
    // In the raw case, 20 and 16 bytes are 5 and 4 frames. The run ends on original 2 and
    // reconstruction 1, which leaves two on each side. In the list case the originals are 4, 1 and
    // 1 again, so frames 2 to 5 of the six are left, counted from the last one measured and not
    // from the highest.
    struct Case {
        const char* name;
        std::vector<std::string> words;
        Files files;
        std::string left;  // summary.frames_left as JSON
    } const cases[] = {
        {"a 1-frame original against 10 reconstructed frames", {"-a", "0", "-b", "-1", "-s", "o.y4m", "-r", "r.y4m"},
         {{"o.y4m", y4m(1)}, {"r.y4m", y4m(10)}}, R"({"org":0,"rec":9})"},
        {"raw files, a range inside them", {"-a", "1", "-b", "2", "-s", "o.yuv", "-r", "r.yuv", "-f", "2x2:gray"},
         {{"o.yuv", Flat(20, 0)}, {"r.yuv", Flat(16, 0)}}, R"({"org":2,"rec":2})"},
        {"a list that goes back", {"-a", "0", "-b", "2", "-s", "o.y4m", "-r", "r.y4m", "-l", "list"},
         {{"o.y4m", y4m(6)}, {"r.y4m", y4m(3)}, {"list", "4\n1\n"}}, R"({"org":4,"rec":0})"},
        {"frame files cannot tell", {"-a", "0", "-b", "0", "-s", "o%d", "-r", "r.y4m", "-f", "2x2:gray"},
         {{"o0", Flat(4, 0)}, {"r.y4m", y4m(2)}}, R"({"org":null,"rec":1})"},
    };
    for (const Case& c : cases) {
        for (const char* threads : {"1", "4"}) {
            SCOPED_TRACE(testing::Message() << c.name << ", -t " << threads);
            // A new directory for each run keeps a report of the previous thread count from being
            // read as this one's.
            TempDir dir;
            WriteFiles(dir.path, c.files);
            std::vector<std::string> words = c.words;
            words.insert(words.end(), {"-t", threads, "-j", "r.json"});
            const RunOutput output = RunSeqmeter(dir.path, words);
            ASSERT_EQ(output.status, 0) << output.err;
            EXPECT_EQ(ReadReport(dir.path + "/r.json")["summary"]["frames_left"], json::parse(c.left));
        }
    }
}

// A stream is not read past the run, so it cannot tell.
TEST(Report, StreamsLeaveFramesLeftUnknown)
{
    TempDir dir;
    const std::string y4m = "YUV4MPEG2 W2 H2 Cmono\nFRAME\n" + Flat(4, 0) + "FRAME\n" + Flat(4, 0);
    WriteFiles(dir.path, {{"o.y4m", y4m}, {"r.y4m", y4m}});
    RunLimits limits;
    // The reconstruction is named - and comes from standard input. It holds two frames like the
    // original, yet only the original's remaining frame is reported; the stream's side is null,
    // not 0.
    limits.stdinPath = dir.path + "/r.y4m";
    const RunOutput output = RunSeqmeter(dir.path, {"-a", "0", "-b", "0", "-s", "o.y4m", "-r", "-", "-j", "r.json"}, limits);
    ASSERT_EQ(output.status, 0) << output.err;
    EXPECT_EQ(ReadReport(dir.path + "/r.json")["summary"]["frames_left"], json::parse(R"({"org":1,"rec":null})"));
}

}  // namespace
