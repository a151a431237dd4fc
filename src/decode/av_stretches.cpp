#include "decode/av_stretches.h"

#include <algorithm>

#include "bitstream/access_points.h"
#include "decode/decoded_source.h"
#include "decode/encoded_names.h"

namespace decode_module {

namespace {

// A stretch foretells at least this many frames: more than a decoder holds
// back (16 at most), so that the frames of the stretch before the one
// before are all out before a stretch starts, whatever damage is there.
constexpr int64_t kLeastFramesInStretch = 17;

// Each stretch opens the file again and reads its packets from the start.
constexpr int64_t kMostStretches = 256;

// A seam compares at least this many frames, and more than the stream
// reorders: the frames a decoder still holds at the seam come out only as
// it is given the next stretch's packets.
constexpr int64_t kLeastSeamFrames = 4;

Bitstream BitstreamOf(AVCodecID codec)
{
    switch (codec) {
        case AV_CODEC_ID_H264: return Bitstream::H264;
        case AV_CODEC_ID_HEVC: return Bitstream::Hevc;
        case AV_CODEC_ID_AV1: return Bitstream::Av1;
        case AV_CODEC_ID_VP9: return Bitstream::Vp9;
        default: return Bitstream::Other;
    }
}

// The packets' order, and what the scan found at each.
struct ScannedPacket {
    PacketPlace place;
    bool shows = false;   // a picture the decoder outputs: not marked to discard
    bool startable = false;  // neither discarded nor marked damaged by the container
};

// Two spans of timestamps, one after the other, as one.
bool JoinTimestamps(TimestampSpan& all, const TimestampSpan& next)
{
    if (!next.usable || !next.allFromPts)
        return false;
    if (next.frames == 0)
        return true;
    if (all.frames == 0) {
        all = next;
        return true;
    }
    const int64_t spacing = next.first - all.last;
    if (spacing <= 0)
        return false;
    all.leastSpacing = std::min({all.leastSpacing, spacing, next.leastSpacing});
    all.mostSpacing = std::max({all.mostSpacing, spacing, next.mostSpacing});
    all.lastSpacing = next.frames >= 2 ? next.lastSpacing : spacing;
    all.last = next.last;
    all.lastDuration = next.lastDuration;
    all.frames += next.frames;
    return true;
}

class StretchedFile final : public EncodedStretches {
public:
    explicit StretchedFile(std::string name) : name_(std::move(name)) {}

    FrameStatus Scan();

    const std::vector<EncodedStretch>& Stretches() const override { return stretches_; }

    int64_t SeamFrames() const override { return seamFrames_; }

    bool SeamHolds(size_t index) const override
    {
        const StretchRecord& before = records_[index - 1];
        const StretchRecord& after = records_[index];
        return before.read && after.read && before.seam == after.head;
    }

    FrameStatus Open(size_t index, std::unique_ptr<FrameSource>& source) override
    {
        StretchRecord& record = records_[index];
        PacketRange range = ranges_[index];
        record.seamFrames = seamFrames_;
        if (index + 1 < stretches_.size()) {
            range.overlap = true;
            range.ownFrames = record.ownFrames = stretches_[index].frames;
        }
        auto stretch = std::make_unique<EncodedSource>(name_, 1, false, stretches_[index].firstFrame, &record);
        const FrameStatus status = stretch->Open(1, range);
        if (status.Found())
            source = std::move(stretch);
        return status;
    }

    std::optional<DecodedFacts> Decoded(int64_t firstRead, int64_t lastRead, bool moreAfterLast) const override;

private:
    void Split(const std::vector<ScannedPacket>& packets);

    std::string name_;
    std::vector<EncodedStretch> stretches_;
    std::vector<PacketRange> ranges_;
    std::vector<std::vector<uint8_t>> inBandSets_;
    std::vector<StretchRecord> records_;
    AVRational timeBase_{0, 1};
    std::optional<FrameRate> containerRate_;
    int64_t seamFrames_ = kLeastSeamFrames;
};

FrameStatus StretchedFile::Scan()
{
    // A raw stream's packets are cut by a parser, from bytes damage may
    // have moved: it is decoded whole.
    if (NamesElementaryStream(name_)) {
        Split({});
        return {};
    }
    Decoding decoding;
    FrameStatus status = decoding.Open(name_, 1);
    if (!status.Found())
        return status;
    const AVStream& stream = *decoding.Stream();
    timeBase_ = stream.time_base;
    containerRate_ = ContainerRateOf(stream);
    const AVCodecParameters& parameters = *stream.codecpar;
    seamFrames_ = std::max<int64_t>(kLeastSeamFrames, parameters.video_delay + 1);
    AccessPointScan scan(BitstreamOf(parameters.codec_id), parameters.extradata,
                         parameters.extradata != nullptr ? static_cast<size_t>(parameters.extradata_size) : 0);
    std::vector<ScannedPacket> packets;
    decoding.ReadPackets([&](const AVPacket& packet) {
        scan.Add(packet.data, static_cast<size_t>(packet.size));
        const bool discard = (packet.flags & AV_PKT_FLAG_DISCARD) != 0;
        packets.push_back({{}, !discard, !discard && (packet.flags & AV_PKT_FLAG_CORRUPT) == 0});
    });
    ScannedStream scanned = scan.Finish();
    for (size_t i = 0; i < packets.size(); ++i) {
        packets[i].place = scanned.packets[i];
        packets[i].shows = packets[i].shows && packets[i].place.picture;
    }
    inBandSets_ = std::move(scanned.inBandSets);
    Split(packets);
    return {};
}

// Stretches at the places that start fresh, each foretelling enough
// frames; the first from the file's start.
void StretchedFile::Split(const std::vector<ScannedPacket>& packets)
{
    const int64_t shown = std::count_if(packets.begin(), packets.end(), [](const ScannedPacket& p) { return p.shows; });
    const int64_t least = std::max(kLeastFramesInStretch, shown / kMostStretches + 1);
    stretches_.push_back({});
    ranges_.push_back({});
    for (size_t i = 0; i < packets.size(); ++i) {
        const ScannedPacket& packet = packets[i];
        EncodedStretch& current = stretches_.back();
        if (i > 0 && packet.startable && packet.place.startsFresh && current.frames >= least) {
            ranges_.back().count = static_cast<int64_t>(i) - ranges_.back().first;
            const int sets = packet.place.inBandSets;
            ranges_.push_back({static_cast<int64_t>(i), INT64_MAX,
                               sets >= 0 ? &inBandSets_[static_cast<size_t>(sets)] : nullptr});
            stretches_.push_back({current.firstFrame + current.frames, 0});
        }
        stretches_.back().frames += packet.shows ? 1 : 0;
    }
    records_.resize(stretches_.size());
}

std::optional<DecodedFacts> StretchedFile::Decoded(int64_t firstRead, int64_t lastRead, bool moreAfterLast) const
{
    DecodedFacts facts;
    facts.containerRate = containerRate_;
    if (firstRead != 0 || moreAfterLast) {
        facts.reason = firstRead != 0 ? "the run did not read from frame 0" : "the run did not read to the last frame";
        return facts;
    }
    TimestampSpan timestamps;
    bool timestampsJoin = true;
    for (size_t i = 0; i < records_.size(); ++i) {
        const StretchRecord& record = records_[i];
        if (!record.read || !record.ended || (i + 1 < records_.size() && record.frames != stretches_[i].frames))
            return std::nullopt;
        facts.frames += record.frames;
        facts.bytes += record.bytes;
        timestampsJoin = timestampsJoin && JoinTimestamps(timestamps, record.timestamps);
    }
    // Where a stretch's timestamps are guesses, one decoder's could be others.
    if (!timestampsJoin)
        return std::nullopt;
    if (lastRead + 1 != facts.frames)
        facts.reason = "the run did not read to the last frame";
    facts.wholeRead = facts.reason.empty();
    facts.fullRange = records_.front().fullRange;
    TimestampRateOf(timestamps, timeBase_, facts);
    return facts;
}

}  // namespace

FrameStatus ScanStretches(const std::string& name, std::unique_ptr<EncodedStretches>& stretches)
{
    auto file = std::make_unique<StretchedFile>(name);
    const FrameStatus status = file->Scan();
    if (!status.Found())
        return status;
    stretches = std::move(file);
    return {};
}

}  // namespace decode_module
