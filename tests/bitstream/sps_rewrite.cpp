/*
 * Rewrites H.264 packets for tests so that each SPS ends right after a cleared VUI flag. Packets
 * are split into NAL units, and units of other types are framed again as they are. An SPS is
 * parsed only to find the flag's bit position, then copied bit by bit up to it.
 */
#include "bitstream/sps_rewrite.h"

#include <gtest/gtest.h>

#include "bitstream/bit_reader.h"
#include "bitstream/nal_units.h"

namespace {

using Packet = std::vector<uint8_t>;

// Writes bits most significant first, for a rewritten parameter set.
struct BitWriter {
    std::vector<uint8_t> bytes;
    // Starts at 8, as if a byte were full, so the first Put appends one.
    int used = 8;
    void Put(uint32_t bit)
    {
        if (used == 8) {
            bytes.push_back(0);
            used = 0;
        }
        bytes.back() = static_cast<uint8_t>(bytes.back() | (bit & 1u) << (7 - used++));
    }
};

// An H.264 SPS (as x264 writes it: no scaling matrices) without its VUI,
// so that the stream no longer signals its reordering depth.
Packet WithoutVui(const NalUnit& sps)
{
    const std::vector<uint8_t> payload = NalPayload(sps, 1, 4096);
    BitReader bits(payload.data(), payload.size());
    const uint32_t profile = bits.Bits(8);
    bits.Skip(16);
    bits.Ue();
    if (profile >= 100) {
        bits.Ue();
        bits.Ue();
        bits.Ue();
        bits.Skip(1);
        EXPECT_FALSE(bits.Flag()) << "scaling matrices";
    }
    bits.Ue();
    // Picture order count type 0 carries one more field, type 2 none.
    if (bits.Ue() == 0)
        bits.Ue();
    bits.Ue();
    bits.Skip(1);
    bits.Ue();
    bits.Ue();
    if (!bits.Flag())
        bits.Skip(1);
    bits.Skip(1);
    if (bits.Flag())
        for (int i = 0; i < 4; ++i)
            bits.Ue();
    const size_t vuiFlag = bits.Position();
    BitReader again(payload.data(), payload.size());
    BitWriter out;
    // The flag can fall inside a byte, so the copy goes by bits.
    for (size_t i = 0; i < vuiFlag; ++i)
        out.Put(again.Bit());
    out.Put(0);  // vui_parameters_present_flag
    // Bits left in the last byte stay zero, which gives the trailing alignment.
    out.Put(1);  // rbsp_stop_one_bit
    Packet nal = {sps.data[0]};
    int zeros = 0;
    for (const uint8_t byte : out.bytes) {
        // Emulation prevention: 00 00 01 becomes 00 00 03 01, so no start code appears inside the
        // unit.
        if (zeros >= 2 && byte <= 3) {
            nal.push_back(3);
            zeros = 0;
        }
        zeros = byte == 0 ? zeros + 1 : 0;
        nal.push_back(byte);
    }
    return nal;
}

}  // namespace

std::vector<Packet> WithoutVui(const std::vector<Packet>& packets)
{
    std::vector<Packet> rewritten;
    for (const Packet& packet : packets) {
        std::vector<NalUnit> units;
        SplitNalUnits(packet.data(), packet.size(), NalFraming{}, units);
        rewritten.emplace_back();
        for (const NalUnit& unit : units) {
            // The low five bits are the unit type: 0x67 gives 7, an SPS.
            if ((unit.data[0] & 0x1f) != 7) {
                AppendFramed(unit, NalFraming{}, rewritten.back());
                continue;
            }
            const Packet sps = WithoutVui(unit);
            AppendFramed({sps.data(), sps.size()}, NalFraming{}, rewritten.back());
        }
    }
    return rewritten;
}

