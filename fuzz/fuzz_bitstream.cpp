// Fuzzes what reads untrusted bitstreams: the scan for places a decoder can
// start, with the H.264, HEVC, AV1 and VP9 header readers under it. The
// input is a codec, the container's configuration and packets, framed as
// make_bitstream_seeds.py writes them. The scan must tell each packet and
// name only parameter sets it holds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "bitstream/access_points.h"

namespace {

// Takes a field of size bytes, or fewer where the input ends first.
size_t Take(const uint8_t*& data, size_t& size, size_t wanted)
{
    const size_t taken = wanted < size ? wanted : size;
    data += taken;
    size -= taken;
    return taken;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    const Bitstream bitstream = static_cast<Bitstream>(data[0] % 5);
    const size_t extradataSize = static_cast<size_t>(data[1]) | static_cast<size_t>(data[2]) << 8;
    data += 3;
    size -= 3;
    // Copies, so that the sanitizers see a read past each field's end.
    const uint8_t* const extradataAt = data;
    const std::vector<uint8_t> extradata(extradataAt, extradataAt + Take(data, size, extradataSize));
    AccessPointScan scan(bitstream, extradata.empty() ? nullptr : extradata.data(), extradata.size());
    size_t packets = 0;
    while (size >= 2) {
        const size_t length = static_cast<size_t>(data[0]) | static_cast<size_t>(data[1]) << 8;
        Take(data, size, 2);
        const uint8_t* const packetAt = data;
        const std::vector<uint8_t> packet(packetAt, packetAt + Take(data, size, length));
        scan.Add(packet.empty() ? nullptr : packet.data(), packet.size());
        ++packets;
    }
    const ScannedStream scanned = scan.Finish();
    if (scanned.packets.size() != packets)
        std::abort();
    for (const PacketPlace& place : scanned.packets)
        if (place.inBandSets < -1 || place.inBandSets >= static_cast<int>(scanned.inBandSets.size()))
            std::abort();
    return 0;
}
