// Damaged encodes: where one decoder through the whole file stops, which
// frame it names, and that every thread count gives its answer, seams
// between stretches included. Encoders run on pinned thread counts, so
// that each damage lands on the same bits on any machine.
#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <cstdio>
#include <functional>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "decode/encoded_harness.h"
#include "run_harness.h"

namespace {

#ifdef SEQMETER_DECODING

// The byte offset of each video packet in a file, by ffprobe.
std::vector<int64_t> PacketPositions(const std::string& dir, const std::string& name)
{
    std::vector<int64_t> positions;
    const std::string command = "cd '" + dir + "' && ffprobe -v error -select_streams v:0 -show_entries packet=pos " +
                                "-of csv=p=0 " + name;
    FILE* pipe = popen(command.c_str(), "r");
    char line[64];
    while (pipe != nullptr && std::fgets(line, sizeof line, pipe) != nullptr)
        if (line[0] >= '0' && line[0] <= '9')
            positions.push_back(std::atoll(line));
    if (pipe != nullptr)
        pclose(pipe);
    return positions;
}

// The file with bits of one byte flipped, offset bytes into a packet.
bool FlipInPacket(const std::string& dir, const std::string& name, const std::string& damaged, size_t packet,
                  int64_t offset, int bits)
{
    const std::vector<int64_t> positions = PacketPositions(dir, name);
    std::string bytes = ReadFile(dir + "/" + name);
    if (packet >= positions.size() || positions[packet] + offset >= static_cast<int64_t>(bytes.size()))
        return false;
    const auto at = static_cast<size_t>(positions[packet] + offset);
    bytes[at] = static_cast<char>(bytes[at] ^ bits);
    WriteFile(dir + "/" + damaged, bytes);
    return true;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

// 200 frames of CIF, as the damage was first found in.
class Damaged : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!HaveFfmpeg())
            return;
        dir_ = std::make_unique<TempDir>();
        ASSERT_TRUE(Shell(Dir(), Ffmpeg("-f lavfi -i testsrc2=size=352x288:rate=25 -frames:v 200 -pix_fmt yuv420p "
                                        "org.y4m")));
    }

    static void TearDownTestSuite() { dir_.reset(); }

    void SetUp() override
    {
        if (!HaveFfmpeg())
            GTEST_SKIP() << "FFmpeg makes this test's material";
    }

    static const std::string& Dir() { return dir_->path; }

    static RunOutput Measure(const std::string& name, const char* threads = "1")
    {
        return RunSeqmeter(Dir(), {"-t", threads, "-a", "0", "-b", "-1", "-s", "org.y4m", "-r", name});
    }

    static bool Encode(const std::string& options, const std::string& name)
    {
        return Shell(Dir(), Ffmpeg("-i org.y4m " + options + " " + name));
    }

private:
    static std::unique_ptr<TempDir> dir_;
};

std::unique_ptr<TempDir> Damaged::dir_;

const char* const kX265 = "-c:v libx265 -crf 30 -x265-params log-level=none:frame-threads=3:keyint=30:min-keyint=30";

TEST_F(Damaged, OneAnswerAtEveryThreadCountWhereDamageCrossesASeam)
{
    // A flipped bit in a slice header gives a picture a wrong POC, kept as
    // a reference past the next CRA; two PES packets of a TS merge; the
    // slice data of a CRA, which a fresh decoder there decodes otherwise.
    ASSERT_TRUE(Encode(std::string(kX265) + ":open-gop=1:bframes=4:b-pyramid=1", "open.mkv"));
    ASSERT_TRUE(FlipInPacket(Dir(), "open.mkv", "open_damaged.mkv", 84, 10, 0x04));
    ASSERT_TRUE(Encode("-c:v libx264 -threads 9 -x264-params keyint=30:bframes=3 -crf 30 -f mpegts", "sound.ts"));
    ASSERT_TRUE(FlipInPacket(Dir(), "sound.ts", "merged.ts", 121, 32, 0x20));
    ASSERT_TRUE(Encode(std::string(kX265) + ":open-gop=1:bframes=0", "cra.mkv"));
    ASSERT_TRUE(FlipInPacket(Dir(), "cra.mkv", "cra_damaged.mkv", 150, 2122, 0x20));
    const std::vector<std::string> names = {"open_damaged.mkv", "merged.ts", "cra_damaged.mkv"};
    ExpectEveryThreadCountAlike(Dir(), "org.y4m", names);
    ExpectEveryThreadCountAlike(Dir(), "org.y4m", names, nullptr, {true, {}});
#ifdef SEQMETER_VMAF_FOUND
    ExpectEveryThreadCountAlike(Dir(), "org.y4m", names, nullptr, {false, {"-m", "vmaf"}});
#endif

    // The damage the decoders log stops the run; the frames before it are
    // those of the sound file.
    for (const auto& [sound, damaged] : {std::pair<std::string, std::string>{"open.mkv", "open_damaged.mkv"},
                                         {"sound.ts", "merged.ts"}}) {
        SCOPED_TRACE(damaged);
        const RunOutput run = Measure(damaged);
        EXPECT_EQ(run.status, 255);
        EXPECT_EQ(run.err.rfind("Error: Can't decode frame " + std::to_string(Lines(run.out).size()) + " of file " +
                                    damaged + ": ",
                                0),
                  0u)
            << run.err;
        EXPECT_EQ(run.err.find("Invalid data"), std::string::npos) << "the decoder's own words: " << run.err;
    }
    const RunOutput open = Measure("open_damaged.mkv");
    const std::vector<std::string> soundLines = Lines(Measure("open.mkv").out);
    const std::vector<std::string> damagedLines = Lines(open.out);
    ASSERT_LT(damagedLines.size(), soundLines.size());
    EXPECT_EQ(damagedLines, std::vector<std::string>(soundLines.begin(),
                                                     soundLines.begin() + static_cast<ptrdiff_t>(damagedLines.size())));
}

TEST_F(Damaged, TheFailingFrameIsTheFirstLostOrDamaged)
{
    // Keyframes every 60 frames with B frames: the IDR of frame 60 comes
    // while the decoder still holds frames before it, which are intact.
    ASSERT_TRUE(Encode("-c:v libx264 -threads 9 -bf 3 -crf 30 -x264-params keyint=60:min-keyint=60:scenecut=0",
                       "idr.mkv"));
    const std::vector<int64_t> positions = PacketPositions(Dir(), "idr.mkv");
    ASSERT_GT(positions.size(), 61u);
    ASSERT_TRUE(FlipInPacket(Dir(), "idr.mkv", "idr_damaged.mkv", 60, (positions[61] - positions[60]) / 2, 0x10));
    const std::vector<std::string> sound = Lines(Measure("idr.mkv").out);
    for (const char* threads : {"1", "8"}) {
        SCOPED_TRACE(std::string("-t ") + threads);
        const RunOutput run = Measure("idr_damaged.mkv", threads);
        EXPECT_EQ(run.status, 255);
        EXPECT_EQ(run.err.rfind("Error: Can't decode frame 60 of file idr_damaged.mkv: ", 0), 0u) << run.err;
        EXPECT_EQ(Lines(run.out), std::vector<std::string>(sound.begin(), sound.begin() + 60));
    }
#ifdef SEQMETER_VMAF_FOUND
    // libvmaf's context fed by a reader a few positions ahead: the same
    // lines, message and status as one thread's.
    const auto vmaf = [](const char* threads) {
        return RunSeqmeter(Dir(), {"-t", threads, "-m", "psnr,vmaf", "-a", "0", "-b", "-1", "-s", "org.y4m", "-r",
                                   "idr_damaged.mkv"});
    };
    const RunOutput one = vmaf("1");
    EXPECT_EQ(one.status, 255);
    EXPECT_EQ(one.err.rfind("Error: Can't decode frame 60 of file idr_damaged.mkv: ", 0), 0u) << one.err;
    EXPECT_EQ(Lines(one.out).size(), 60u);
    for (const char* threads : {"2", "8"}) {
        const RunOutput many = vmaf(threads);
        EXPECT_EQ(many.out, one.out) << threads;
        EXPECT_EQ(many.err, one.err) << threads;
        EXPECT_EQ(many.status, one.status) << threads;
    }
#endif
}

TEST_F(Damaged, PictureHashesAreChecked)
{
    // x265's MD5 of each picture, and one bit flipped late in the slice
    // data of a P picture, where nothing else in the bitstream tells it.
    ASSERT_TRUE(Encode(std::string(kX265) + ":hash=1", "hashed.mkv"));
    const std::vector<int64_t> positions = PacketPositions(Dir(), "hashed.mkv");
    ASSERT_GT(positions.size(), 46u);
    ASSERT_TRUE(
        FlipInPacket(Dir(), "hashed.mkv", "hashed_damaged.mkv", 45, (positions[46] - positions[45]) * 9 / 10, 0x01));
    const RunOutput sound = Measure("hashed.mkv", "8");
    EXPECT_EQ(sound.status, 0) << sound.err;
    const RunOutput run = Measure("hashed_damaged.mkv");
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.err.rfind("Error: Can't decode frame 44 of file hashed_damaged.mkv: mismatching checksum of plane ",
                            0),
              0u)
        << run.err;
    ExpectEveryThreadCountAlike(Dir(), "org.y4m", {"hashed_damaged.mkv"});
}

// A seeded table of damage over the encoders and containers stretches are
// cut in, each file at -t 1, 2, 8 and 15: bits flipped anywhere, bits
// flipped in a packet's first bytes (its headers, where damage that
// crosses a seam mostly starts), and the file's tail cut off.
struct DamagedEncode {
    const char* name;
    const char* options;
};

void PrintTo(const DamagedEncode& encode, std::ostream* out)
{
    *out << encode.name;
}

class DamageTable : public testing::TestWithParam<DamagedEncode> {
protected:
    void SetUp() override
    {
        if (!HaveFfmpeg())
            GTEST_SKIP() << "FFmpeg makes this test's material";
    }
};

// A seeded generator of the table's places.
struct Seeded {
    uint64_t state;
    uint32_t Next()
    {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<uint32_t>(state >> 33);
    }
};

TEST_P(DamageTable, EveryThreadCountGivesOneDecodersAnswer)
{
    const DamagedEncode& encode = GetParam();
    const TempDir dir;
    ASSERT_TRUE(Shell(dir.path, Ffmpeg("-f lavfi -i testsrc2=size=176x144:rate=25 -frames:v 100 -pix_fmt yuv420p "
                                       "org.y4m")));
    ASSERT_TRUE(Shell(dir.path, Ffmpeg(std::string("-i org.y4m ") + encode.options + " " + encode.name)));
    const std::string sound = ReadFile(dir.path + "/" + encode.name);
    const std::vector<int64_t> positions = PacketPositions(dir.path, encode.name);
    ASSERT_GT(positions.size(), 50u);
    const std::string extension = std::string(encode.name).substr(std::string(encode.name).rfind('.'));
    std::vector<std::string> names;
    const auto add = [&](const std::string& kind, int index, const std::string& bytes) {
        names.push_back(kind + std::to_string(index) + extension);
        WriteFile(dir.path + "/" + names.back(), bytes);
    };
    for (const int count : {1, 3, 40})
        for (uint32_t seed = 1; seed <= 15; ++seed)
            add("flip" + std::to_string(count) + "_", static_cast<int>(seed), Flipped(sound, seed, count));
    Seeded seeded{std::hash<std::string>{}(encode.name)};
    for (int i = 0; i < 64; ++i) {
        std::string bytes = sound;
        for (int flips = i < 48 ? 1 : 3; flips > 0; --flips) {
            const auto at = static_cast<size_t>(positions[seeded.Next() % positions.size()] + seeded.Next() % 24);
            if (at < bytes.size())
                bytes[at] = static_cast<char>(bytes[at] ^ (1 << (seeded.Next() % 8)));
        }
        add("header", i, bytes);
    }
    for (int i = 0; i < 16; ++i)
        add("cut", i, sound.substr(0, sound.size() / 2 + seeded.Next() % (sound.size() / 2)));
    int failing = 0;
    ExpectEveryThreadCountAlike(dir.path, "org.y4m", names, &failing);
    RecordProperty("failing", failing);
    // The original read in order: the frames are taken in order, from
    // stretches decoded ahead; so are they for libvmaf's one context.
    ExpectEveryThreadCountAlike(dir.path, "org.y4m", names, nullptr, {true, {}});
#ifdef SEQMETER_VMAF_FOUND
    ExpectEveryThreadCountAlike(dir.path, "org.y4m", names, nullptr, {false, {"-m", "psnr,vmaf"}});
#endif
}

const DamagedEncode kDamagedEncodes[] = {
    {"x264.mkv", "-c:v libx264 -threads 4 -bf 3 -crf 30 -x264-params scenecut=0:keyint=10:min-keyint=10"},
    {"x264.mp4", "-c:v libx264 -threads 4 -bf 3 -crf 30 -x264-params scenecut=0:keyint=10:min-keyint=10"},
    {"x264.ts", "-c:v libx264 -threads 4 -bf 3 -crf 30 -x264-params scenecut=0:keyint=10:min-keyint=10"},
    {"x265_open.mkv", "-c:v libx265 -crf 30 -x265-params log-level=none:frame-threads=2:keyint=10:min-keyint=10:"
                      "scenecut=0:open-gop=1:bframes=4:b-pyramid=1"},
    {"x265_closed.mkv", "-c:v libx265 -crf 30 -x265-params log-level=none:frame-threads=2:keyint=10:min-keyint=10:"
                        "scenecut=0:open-gop=0"},
    {"av1.ivf", "-c:v libsvtav1 -preset 12 -crf 50 -g 16 -svtav1-params lp=1"},
    {"av1.mkv", "-c:v libsvtav1 -preset 12 -crf 50 -g 16 -svtav1-params lp=1:irefresh-type=2"},
    {"vp9.webm", "-c:v libvpx-vp9 -crf 40 -b:v 0 -deadline realtime -cpu-used 8 -g 10 -threads 1"},
};

INSTANTIATE_TEST_SUITE_P(Encodes, DamageTable, testing::ValuesIn(kDamagedEncodes),
                         [](const testing::TestParamInfo<DamagedEncode>& encode) {
                             std::string name = encode.param.name;
                             for (char& c : name)
                                 c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

#endif

}  // namespace
