#include "bitstream/access_points.h"

#include <algorithm>

#include "bitstream/av1_headers.h"
#include "bitstream/h264_headers.h"
#include "bitstream/hevc_headers.h"
#include "bitstream/nal_units.h"
#include "bitstream/vp9_headers.h"

// Distinct parameter sets followed in band, at most: a stream that sends
// more (one per picture, say) is decoded whole.
constexpr size_t kMostInBandSets = 64;

struct AccessPointScan::Codec {
    Bitstream bitstream = Bitstream::Other;
    NalFraming framing;
    H264ParameterSets h264;
    // The in-band parameter sets so far, each once, in the order of their
    // last sending: given in this order, each id ends as the stream left it.
    std::vector<std::vector<uint8_t>> inBand;
    bool inBandChanged = false;
    // Once a parameter set cannot be read, or too many are sent, no later
    // packet is a fresh start: what a decoder would hold is not known.
    bool setsUnknown = false;
    int64_t pendingCra = -1;  // a CRA packet waiting to learn what follows it
    std::vector<NalUnit> units;
};

namespace {

using Codec = AccessPointScan::Codec;

// The rules, one line per codec: where a fresh decoder may start, and how
// its reordering depth is known (where it is not, libavcodec guesses and
// adapts as it goes, so a fresh decoder could order frames otherwise).
struct AccessRule {
    Bitstream bitstream;
    const char* freshStart;
    const char* reordering;
    void (*scan)(Codec& codec, ScannedStream& scanned, const uint8_t* data, size_t size);
};

bool StartsWithStartCode(const uint8_t* data, size_t size)
{
    return (size >= 3 && data[0] == 0 && data[1] == 0 && data[2] == 1) ||
           (size >= 4 && data[0] == 0 && data[1] == 0 && data[2] == 0 && data[3] == 1);
}

void FollowInBand(Codec& codec, const NalUnit& unit)
{
    std::vector<uint8_t> framed;
    AppendFramed(unit, codec.framing, framed);
    const auto same = std::find(codec.inBand.begin(), codec.inBand.end(), framed);
    if (same != codec.inBand.end() && same + 1 == codec.inBand.end())
        return;
    if (same != codec.inBand.end())
        codec.inBand.erase(same);
    codec.inBand.push_back(std::move(framed));
    codec.inBandChanged = true;
    if (codec.inBand.size() > kMostInBandSets)
        codec.setsUnknown = true;
}

// The in-band sets a fresh start at this packet needs.
int InBandSetsBefore(Codec& codec, ScannedStream& scanned)
{
    if (codec.inBand.empty())
        return -1;
    if (codec.inBandChanged || scanned.inBandSets.empty()) {
        std::vector<uint8_t> all;
        for (const std::vector<uint8_t>& set : codec.inBand)
            all.insert(all.end(), set.begin(), set.end());
        scanned.inBandSets.push_back(std::move(all));
        codec.inBandChanged = false;
    }
    return static_cast<int>(scanned.inBandSets.size()) - 1;
}

void ScanH264(Codec& codec, ScannedStream& scanned, const uint8_t* data, size_t size)
{
    PacketPlace place;
    place.picture = true;
    const int before = codec.inBand.empty() ? -1 : InBandSetsBefore(codec, scanned);
    bool fresh = false;
    bool seenSlice = false;
    if (!SplitNalUnits(data, size, codec.framing, codec.units)) {
        scanned.packets.push_back(place);
        return;
    }
    for (const NalUnit& unit : codec.units) {
        const int type = H264NalTypeOf(unit);
        if (type == kH264Sps || type == kH264Pps) {
            if (!ReadH264ParameterSet(unit, codec.h264))
                codec.setsUnknown = true;
            FollowInBand(codec, unit);
        } else if (type >= kH264Slice && type <= kH264Idr) {
            // Every slice of the packet must be the IDR's.
            fresh = seenSlice ? fresh && type == kH264Idr : H264IdrStartsFresh(unit, codec.h264);
            seenSlice = true;
        } else if (type == 14 || type == 15 || type == 20) {
            // Scalable and multiview layers: a decoder's view of them is its own.
            codec.setsUnknown = true;
        }
    }
    place.startsFresh = fresh && !codec.setsUnknown;
    place.inBandSets = before;
    scanned.packets.push_back(place);
}

void ScanHevc(Codec& codec, ScannedStream& scanned, const uint8_t* data, size_t size)
{
    PacketPlace place;
    place.picture = true;
    const int before = codec.inBand.empty() ? -1 : InBandSetsBefore(codec, scanned);
    HevcStart start = HevcStart::Never;
    int firstPicture = -1;
    if (!SplitNalUnits(data, size, codec.framing, codec.units))
        codec.units.clear();
    for (const NalUnit& unit : codec.units) {
        const int type = HevcNalTypeOf(unit);
        if (HevcLayerOf(unit) != 0) {
            codec.setsUnknown = true;
        } else if (type >= kHevcVps && type <= kHevcPps) {
            FollowInBand(codec, unit);
        } else if (HevcIsPicture(type) && firstPicture < 0) {
            firstPicture = type;
            start = HevcPictureStart(unit);
        }
    }
    // A CRA's leading pictures follow it at once: a fresh decoder would
    // drop those that reach back past it (RASL), so it starts none.
    if (codec.pendingCra >= 0 && firstPicture >= 0) {
        scanned.packets[static_cast<size_t>(codec.pendingCra)].startsFresh = !HevcIsLeading(firstPicture);
        codec.pendingCra = -1;
    }
    place.inBandSets = before;
    if (!codec.setsUnknown && start == HevcStart::Fresh)
        place.startsFresh = true;
    if (!codec.setsUnknown && start == HevcStart::UnlessLeading)
        codec.pendingCra = static_cast<int64_t>(scanned.packets.size());
    scanned.packets.push_back(place);
}

void ScanAv1(Codec&, ScannedStream& scanned, const uint8_t* data, size_t size)
{
    scanned.packets.push_back({Av1TemporalUnitStartsFresh(data, size), true, -1});
}

void ScanVp9(Codec&, ScannedStream& scanned, const uint8_t* data, size_t size)
{
    scanned.packets.push_back({Vp9PacketStartsFresh(data, size), true, -1});
}

void ScanOther(Codec&, ScannedStream& scanned, const uint8_t*, size_t)
{
    scanned.packets.push_back({false, true, -1});
}

const AccessRule kAccessRules[] = {
    {Bitstream::H264, "an IDR frame (not a field) whose slices are all IDR, no_output_of_prior_pics_flag 0",
     "its SPS's VUI bitstream_restriction_flag (max_num_reorder_frames)", ScanH264},
    {Bitstream::Hevc,
     "an IDR or BLA picture of the base layer, no_output_of_prior_pics_flag 0; a CRA picture no leading picture follows",
     "sps_max_num_reorder_pics, which every SPS carries", ScanHevc},
    {Bitstream::Av1, "a temporal unit with a sequence header of one operating point, its first frame a shown key frame",
     "none: each frame is output as it is decoded", ScanAv1},
    {Bitstream::Vp9, "a packet whose first frame is a shown key frame", "none: each frame is output as it is decoded",
     ScanVp9},
    {Bitstream::Other, "none: decoded whole", "", ScanOther},
};

const AccessRule& RuleOf(Bitstream bitstream)
{
    for (const AccessRule& rule : kAccessRules)
        if (rule.bitstream == bitstream)
            return rule;
    return kAccessRules[std::size(kAccessRules) - 1];
}

// The framing of H.264 and HEVC packets, from the container's
// configuration record, and the parameter sets it holds.
void ReadExtradata(Codec& codec, const uint8_t* extradata, size_t size)
{
    if (codec.bitstream != Bitstream::H264 && codec.bitstream != Bitstream::Hevc)
        return;
    std::vector<NalUnit> units;
    if (size == 0 || StartsWithStartCode(extradata, size)) {
        SplitNalUnits(extradata, size, NalFraming{}, units);
    } else if (codec.bitstream == Bitstream::H264 && size >= 7) {
        codec.framing.lengthBytes = (extradata[4] & 3) + 1;
        size_t at = 5;
        for (int list = 0; list < 2 && at < size; ++list) {
            const int count = list == 0 ? extradata[at] & 0x1f : extradata[at];
            ++at;
            for (int i = 0; i < count && at + 2 <= size; ++i) {
                const size_t length = static_cast<size_t>(extradata[at] << 8 | extradata[at + 1]);
                at += 2;
                if (length > size - at)
                    break;
                units.push_back({extradata + at, length});
                at += length;
            }
        }
    } else if (codec.bitstream == Bitstream::Hevc && size >= 23) {
        codec.framing.lengthBytes = (extradata[21] & 3) + 1;
    } else {
        codec.setsUnknown = true;
    }
    for (const NalUnit& unit : units)
        if (codec.bitstream == Bitstream::H264 && !ReadH264ParameterSet(unit, codec.h264) &&
            (H264NalTypeOf(unit) == kH264Sps || H264NalTypeOf(unit) == kH264Pps))
            codec.setsUnknown = true;
}

}  // namespace

AccessPointScan::AccessPointScan(Bitstream bitstream, const uint8_t* extradata, size_t extradataSize)
    : codec_(std::make_unique<Codec>())
{
    codec_->bitstream = bitstream;
    ReadExtradata(*codec_, extradata, extradataSize);
}

AccessPointScan::~AccessPointScan() = default;

void AccessPointScan::Add(const uint8_t* data, size_t size)
{
    RuleOf(codec_->bitstream).scan(*codec_, scanned_, data, size);
}

size_t AccessPointScan::Settled() const
{
    return codec_->pendingCra >= 0 ? static_cast<size_t>(codec_->pendingCra) : scanned_.packets.size();
}

ScannedStream AccessPointScan::Finish()
{
    // A CRA at the very end has nothing after it to lead.
    if (codec_->pendingCra >= 0)
        scanned_.packets[static_cast<size_t>(codec_->pendingCra)].startsFresh = true;
    codec_->pendingCra = -1;
    return std::move(scanned_);
}
