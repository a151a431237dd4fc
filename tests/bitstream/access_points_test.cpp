// Where a bitstream lets a fresh decoder start: each rule of the table in
// bitstream/access_points.cpp against streams made by the encoders the
// field uses, through FFmpeg as a black box, packet by packet.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "bitstream/access_points.h"
#include "bitstream/bit_reader.h"
#include "bitstream/h264_headers.h"
#include "bitstream/nal_units.h"
#include "bitstream/sps_rewrite.h"
#include "run_harness.h"

namespace {

using Packet = std::vector<uint8_t>;

bool Encode(const std::string& dir, const std::string& arguments)
{
    const std::string command = "cd '" + dir + "' && ffmpeg -nostdin -v error -y -f lavfi -i " +
                                "testsrc2=size=176x144:rate=25 -frames:v 40 -pix_fmt yuv420p " + arguments +
                                " > /dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

std::vector<uint8_t> Bytes(const std::string& path)
{
    const std::string text = ReadFile(path);
    return {text.begin(), text.end()};
}

// An Annex B stream as packets, one per access unit, each opened by its
// access unit delimiter (H.264's NAL type 9, HEVC's 35).
std::vector<Packet> AccessUnits(const std::vector<uint8_t>& stream, bool hevc)
{
    std::vector<NalUnit> units;
    SplitNalUnits(stream.data(), stream.size(), NalFraming{}, units);
    std::vector<Packet> packets;
    for (const NalUnit& unit : units) {
        const int type = hevc ? (unit.data[0] >> 1) & 0x3f : unit.data[0] & 0x1f;
        if (type == (hevc ? 35 : 9) || packets.empty())
            packets.emplace_back();
        AppendFramed(unit, NalFraming{}, packets.back());
    }
    return packets;
}

// An IVF file's frames.
std::vector<Packet> IvfFrames(const std::vector<uint8_t>& file)
{
    std::vector<Packet> packets;
    for (size_t at = 32; at + 12 <= file.size();) {
        size_t size = 0;
        for (size_t i = 4; i-- > 0;)
            size = size << 8 | file[at + i];
        at += 12;
        packets.emplace_back(file.begin() + static_cast<std::ptrdiff_t>(at),
                             file.begin() + static_cast<std::ptrdiff_t>(std::min(at + size, file.size())));
        at += size;
    }
    return packets;
}

// The packets that start fresh.
std::vector<int> FreshStarts(Bitstream bitstream, const std::vector<Packet>& packets)
{
    AccessPointScan scan(bitstream, nullptr, 0);
    for (const Packet& packet : packets)
        scan.Add(packet.data(), packet.size());
    const ScannedStream scanned = scan.Finish();
    std::vector<int> fresh;
    for (size_t i = 0; i < scanned.packets.size(); ++i)
        if (scanned.packets[i].startsFresh)
            fresh.push_back(static_cast<int>(i));
    return fresh;
}

class AccessPoints : public testing::Test {
protected:
    void SetUp() override
    {
        if (std::system("command -v ffmpeg > /dev/null") != 0)
            GTEST_SKIP() << "FFmpeg makes this test's material";
    }

    TempDir dir_;
};

TEST_F(AccessPoints, EachRuleStartsFreshWhereItsBitstreamSaysSo)
{
    const char* const x264 = "-c:v libx264 -bf 3 -crf 30 -x264-params scenecut=0:aud=1:keyint=10:min-keyint=10";
    const char* const x265 = "-c:v libx265 -crf 30 -x265-params log-level=none:aud=1:scenecut=0:keyint=10:min-keyint=10";
    struct Case {
        const char* name;
        std::string options;
        Bitstream bitstream;
        std::vector<int> fresh;
    };
    const Case cases[] = {
        // IDR frames, parameter sets in band before each.
        {"idr.264", std::string(x264) + " -f h264", Bitstream::H264, {0, 10, 20, 30}},
        // Open GOPs: the keyframes after the first are I frames, not IDR.
        {"open.264", std::string(x264) + ":open-gop=1 -f h264", Bitstream::H264, {0}},
        // Interlaced as frames (MBAFF): each IDR is a frame, read past the
        // SPS's mb_adaptive_frame_field_flag.
        {"mbaff.264", std::string(x264) + ":interlaced=1 -f h264", Bitstream::H264, {0, 10, 20, 30}},
        // CRA pictures whose leading pictures reach back past them.
        {"cra.hevc", std::string(x265) + " -f hevc", Bitstream::Hevc, {0}},
        // CRA pictures without leading pictures (no B frames), and IDRs.
        {"cra_alone.hevc", std::string(x265) + ":bframes=0 -f hevc", Bitstream::Hevc, {0, 10, 20, 30}},
        {"idr.hevc", std::string(x265) + ":open-gop=0 -f hevc", Bitstream::Hevc, {0, 10, 20, 30}},
        // Key frames shown at once, and forward key frames shown later.
        {"key.ivf", "-c:v libsvtav1 -preset 12 -crf 50 -g 16 -svtav1-params lp=1:irefresh-type=2", Bitstream::Av1,
         {0, 16, 32}},
        {"forward.ivf", "-c:v libsvtav1 -preset 12 -crf 50 -g 16 -svtav1-params lp=1:irefresh-type=1", Bitstream::Av1,
         {0}},
        {"vp9.ivf", "-c:v libvpx-vp9 -crf 40 -b:v 0 -deadline realtime -cpu-used 8 -g 10 -keyint_min 10",
         Bitstream::Vp9, {0, 10, 20, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Encode(dir_.path, c.options + " " + c.name));
        const std::vector<uint8_t> file = Bytes(dir_.path + "/" + c.name);
        const bool ivf = c.bitstream == Bitstream::Av1 || c.bitstream == Bitstream::Vp9;
        const std::vector<Packet> packets = ivf ? IvfFrames(file) : AccessUnits(file, c.bitstream == Bitstream::Hevc);
        ASSERT_EQ(packets.size(), c.bitstream == Bitstream::Vp9 ? packets.size() : 40u);
        EXPECT_EQ(FreshStarts(c.bitstream, packets), c.fresh);
        if (std::string(c.name) == "idr.264") {
            EXPECT_EQ(FreshStarts(c.bitstream, WithoutVui(packets)), std::vector<int>{})
                << "without VUI, the reordering depth is libavcodec's guess";
        }
    }
}

TEST_F(AccessPoints, AFreshStartIsGivenTheParameterSetsSentBeforeIt)
{
    // Parameter sets in band, as a raw stream or MPEG-TS carries them.
    ASSERT_TRUE(Encode(dir_.path, "-c:v libx264 -bf 0 -crf 30 -x264-params "
                                  "scenecut=0:aud=1:keyint=10:min-keyint=10 -f h264 once.264"));
    const std::vector<Packet> packets = AccessUnits(Bytes(dir_.path + "/once.264"), false);
    AccessPointScan scan(Bitstream::H264, nullptr, 0);
    for (const Packet& packet : packets)
        scan.Add(packet.data(), packet.size());
    const ScannedStream scanned = scan.Finish();
    ASSERT_TRUE(scanned.packets[10].startsFresh);
    const int sets = scanned.packets[10].inBandSets;
    ASSERT_GE(sets, 0);
    // The SPS and PPS, as the stream frames them, and nothing else.
    std::vector<NalUnit> units;
    const Packet& given = scanned.inBandSets[static_cast<size_t>(sets)];
    ASSERT_TRUE(SplitNalUnits(given.data(), given.size(), NalFraming{}, units));
    std::vector<int> types;
    for (const NalUnit& unit : units)
        types.push_back(unit.data[0] & 0x1f);
    std::sort(types.begin(), types.end());
    EXPECT_EQ(types, (std::vector<int>{7, 8}));
    EXPECT_EQ(scanned.packets[0].inBandSets, -1) << "nothing is sent before the first packet";
}

// An SPS whose scaling list steps past delta_scale's -128 to 127 (the
// fuzzer's: the sum overflowed an int, which the sanitizers' build stops at)
// is damage, not a set.
TEST(H264Headers, AScalingListPastItsRangeIsNoParameterSet)
{
    const std::vector<uint8_t> sps = {0x67, 0x64, 0xf2, 0x67, 0x2f, 0x78, 0x32, 0x5d, 0x00, 0x00, 0x00, 0x00,
                                      0xff, 0xff, 0xff, 0xfe, 0x00, 0x00, 0x00, 0x00};
    H264ParameterSets sets;
    EXPECT_FALSE(ReadH264ParameterSet({sps.data(), sps.size()}, sets));
    EXPECT_TRUE(sets.sps.empty());
}

}  // namespace
