#include "decode/module/av_stretches.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "bitstream/access_points.h"
#include "decode/module/decoded_source.h"
#include "decode/encoded_names.h"
#include "decode/module/packet_feed.h"

namespace decode_module {

namespace {

// A stretch foretells at least this many frames: more than a decoder holds
// back (16 at most), so that the frames of the stretch before the one
// before are all out before a stretch starts, whatever damage is there.
constexpr int64_t kLeastFramesInStretch = 17;

// Each stretch's seam costs a decoding of its overlap: at most about this
// many stretches are cut, where the file tells its length.
constexpr int64_t kMostStretches = 256;

// A seam compares at least this many frames, and more than the stream
// reorders: the frames a decoder still holds at the seam come out only as
// it is given the next stretch's packets.
constexpr int64_t kLeastSeamFrames = 4;

// The packets past its end a stretch's decoder is given, at most: enough
// for its seam's frames behind the deepest reordering.
constexpr int kMostOverlapPackets = 48;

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

// The frames a file holds, as its header tells, where it does.
int64_t HeaderFrames(const AVFormatContext& format, const AVStream& stream)
{
    if (stream.nb_frames > 0)
        return stream.nb_frames;
    const AVRational rate = stream.avg_frame_rate;
    if (format.duration <= 0 || rate.num <= 0 || rate.den <= 0)
        return 0;
    return static_cast<int64_t>(static_cast<double>(format.duration) / AV_TIME_BASE * rate.num / rate.den);
}

// A file read once by a reader thread, which cuts it into stretches as it
// scans its packets and feeds each stretch's decoder.
class StreamedFile final : public EncodedStretches {
public:
    explicit StreamedFile(std::string name) : name_(std::move(name)) {}
    ~StreamedFile() override { StopReading(); }
    StreamedFile(const StreamedFile&) = delete;
    StreamedFile& operator=(const StreamedFile&) = delete;

    FrameStatus Start();

    bool Splits() override
    {
        std::unique_lock<std::mutex> lock(budget_.mutex);
        budget_.Watch(lock, [this] { return slots_.size() >= 2 || done_ || budget_.readerWaits; });
        return slots_.size() >= 2;
    }

    // A worker asking for a stretch not yet found holds no packets: the
    // reader reads on within its budget, which the decoders empty.
    bool Has(size_t index) override
    {
        std::unique_lock<std::mutex> lock(budget_.mutex);
        budget_.Watch(lock, [&] { return index < slots_.size() || done_; });
        return index < slots_.size();
    }

    int64_t FirstFrame(size_t index) override
    {
        const std::lock_guard<std::mutex> lock(budget_.mutex);
        return slots_[index].stretch.firstFrame;
    }

    Extent Holds(size_t index, int64_t count) override
    {
        std::unique_lock<std::mutex> lock(budget_.mutex);
        const Slot& slot = slots_[index];
        WaitFor(lock, [&] { return slot.cut || slot.stretch.frames >= count; });
        return {slot.stretch.frames >= count, slot.cut && slot.last};
    }

    EncodedStretch Cut(size_t index) override
    {
        std::unique_lock<std::mutex> lock(budget_.mutex);
        const Slot& slot = slots_[index];
        WaitFor(lock, [&] { return slot.cut; });
        return slot.stretch;
    }

    void StopReading() override
    {
        {
            const std::lock_guard<std::mutex> lock(budget_.mutex);
            budget_.stopping = true;
            budget_.changed.notify_all();
            budget_.room.notify_all();
            for (Slot& slot : slots_)
                slot.feed->Wake();
        }
        if (reader_.joinable())
            reader_.join();
    }

    int64_t SeamFrames() const override { return seamFrames_; }

    bool SeamHolds(size_t index) const override
    {
        const std::lock_guard<std::mutex> lock(budget_.mutex);
        return slots_[index].record.read && HeadMatches(index);
    }

    bool HeadHolds(size_t index) const override
    {
        const std::lock_guard<std::mutex> lock(budget_.mutex);
        return HeadMatches(index);
    }

    FrameStatus Open(size_t index, std::unique_ptr<FrameSource>& source) override;

    std::optional<DecodedFacts> Decoded(int64_t firstRead, int64_t lastRead, bool moreAfterLast) override;

private:
    struct Slot {
        explicit Slot(FeedBudget& budget) : feed(std::make_unique<PacketFeed>(budget)) {}

        EncodedStretch stretch;  // frames so far, final once cut
        bool cut = false;
        bool last = false;
        std::vector<uint8_t> before;  // the in-band parameter sets a fresh decoder needs
        bool hasBefore = false;
        std::unique_ptr<PacketFeed> feed;
        int overlapLeft = 0;  // packets past its end its decoder is still given
        StretchRecord record;
    };

    // Waits as a decoder waiting for the reader, which then reads on
    // whatever the packets waiting.
    template <typename Ready>
    void WaitFor(std::unique_lock<std::mutex>& lock, Ready ready)
    {
        if (ready())
            return;
        ++budget_.waiting;
        budget_.WakeReader();
        budget_.Watch(lock, ready);
        --budget_.waiting;
    }

    // Under the budget's lock.
    bool HeadMatches(size_t index) const
    {
        const StretchRecord& before = slots_[index - 1].record;
        return before.read && before.seam == slots_[index].record.head;
    }

    void Read();
    bool WaitForRoom();
    void Place(const AVPacket& packet, const PacketPlace& place);
    void Finish(int error);

    std::string name_;
    FormatPointer format_;
    AVStream* stream_ = nullptr;
    std::unique_ptr<AccessPointScan> scan_;
    int64_t least_ = kLeastFramesInStretch;
    int64_t seamFrames_ = kLeastSeamFrames;
    std::optional<FrameRate> containerRate_;

    // The reader's own.
    std::thread reader_;
    std::deque<AVPacket*> unsettled_;  // read, their places not yet known
    size_t placed_ = 0;

    // Under the budget's lock.
    mutable FeedBudget budget_;
    std::deque<Slot> slots_;
    bool done_ = false;  // the reader has read its last packet
    bool wholeFile_ = false;  // read to its end
};

FrameStatus StreamedFile::Start()
{
    const FrameStatus opened = OpenVideoFile(name_, format_, stream_);
    if (!opened.Found())
        return opened;
    containerRate_ = ContainerRateOf(*stream_);
    slots_.emplace_back(budget_);
    slots_.back().record.seamFrames = seamFrames_;
    // A raw stream's packets are cut by a parser, from bytes damage may
    // have moved: it is decoded whole.
    if (NamesElementaryStream(name_)) {
        slots_.back().cut = slots_.back().last = true;
        done_ = true;
        return {};
    }
    const AVCodecParameters& parameters = *stream_->codecpar;
    const Bitstream bitstream = BitstreamOf(parameters.codec_id);
    if (bitstream == Bitstream::Other) {
        slots_.back().cut = slots_.back().last = true;
        done_ = true;
        return {};
    }
    seamFrames_ = std::max<int64_t>(kLeastSeamFrames, parameters.video_delay + 1);
    slots_.back().record.seamFrames = seamFrames_;
    least_ = std::max(kLeastFramesInStretch, HeaderFrames(*format_, *stream_) / kMostStretches + 1);
    scan_ = std::make_unique<AccessPointScan>(
        bitstream, parameters.extradata,
        parameters.extradata != nullptr ? static_cast<size_t>(parameters.extradata_size) : 0);
    reader_ = std::thread([this] { Read(); });
    return {};
}

void StreamedFile::Read()
{
    AVPacket* packet = av_packet_alloc();
    int error = packet == nullptr ? AVERROR(ENOMEM) : 0;
    try {
        while (error == 0 && WaitForRoom()) {
            const int result = av_read_frame(format_.get(), packet);
            if (result < 0) {
                error = result == AVERROR_EOF ? 1 : result;
                break;
            }
            if (packet->stream_index != stream_->index) {
                av_packet_unref(packet);
                continue;
            }
            scan_->Add(packet->data, static_cast<size_t>(packet->size));
            unsettled_.push_back(av_packet_clone(packet));
            av_packet_unref(packet);
            if (unsettled_.back() == nullptr)
                throw std::bad_alloc();
            const ScannedStream& scanned = scan_->Scanned();
            for (const size_t settled = scan_->Settled(); placed_ < settled; ++placed_) {
                Place(*unsettled_.front(), scanned.packets[placed_]);
                av_packet_free(&unsettled_.front());
                unsettled_.pop_front();
            }
        }
    } catch (const std::bad_alloc&) {
        error = AVERROR(ENOMEM);
    }
    av_packet_free(&packet);
    Finish(error);
}

// Waits while the packets waiting are over the budget and no decoder
// waits for more; false once the reader is to stop.
bool StreamedFile::WaitForRoom()
{
    std::unique_lock<std::mutex> lock(budget_.mutex);
    const auto room = [this] { return budget_.stopping || budget_.bytes <= FeedBudget::kMostBytes || budget_.waiting > 0; };
    if (!room()) {
        budget_.readerWaits = true;
        budget_.changed.notify_all();
        budget_.room.wait(lock, room);
        budget_.readerWaits = false;
    }
    return !budget_.stopping;
}

// Cuts a stretch where the packet starts fresh, and hands the packet to
// the stretch's decoder and to the seam of the one before.
void StreamedFile::Place(const AVPacket& packet, const PacketPlace& place)
{
    const bool discard = (packet.flags & AV_PKT_FLAG_DISCARD) != 0;
    const bool startable = !discard && (packet.flags & AV_PKT_FLAG_CORRUPT) == 0;
    PacketFeed* own = nullptr;
    PacketFeed* overlap = nullptr;
    bool overlapEnds = false;
    // A cut: the stretch before's count, and the end of the seam before it.
    PacketFeed* cutFeed = nullptr;
    int64_t cutFrames = 0;
    PacketFeed* seamEnded = nullptr;
    {
        const std::lock_guard<std::mutex> lock(budget_.mutex);
        // What the stretches' watchers wait for changes with each packet.
        if (budget_.watching > 0)
            budget_.changed.notify_all();
        Slot& current = slots_.back();
        if (placed_ > 0 && startable && place.startsFresh && current.stretch.frames >= least_) {
            current.cut = true;
            cutFeed = current.feed.get();
            cutFrames = current.stretch.frames;
            current.overlapLeft = kMostOverlapPackets;
            if (slots_.size() >= 2 && slots_[slots_.size() - 2].overlapLeft > 0) {
                slots_[slots_.size() - 2].overlapLeft = 0;
                seamEnded = slots_[slots_.size() - 2].feed.get();
            }
            Slot& next = slots_.emplace_back(budget_);
            next.stretch.firstFrame = current.stretch.firstFrame + current.stretch.frames;
            next.record.seamFrames = seamFrames_;
            if (place.inBandSets >= 0) {
                next.before = scan_->Scanned().inBandSets[static_cast<size_t>(place.inBandSets)];
                next.hasBefore = true;
            }
        }
        Slot& now = slots_.back();
        now.stretch.frames += !discard && place.picture ? 1 : 0;
        own = now.feed.get();
        if (slots_.size() >= 2 && slots_[slots_.size() - 2].overlapLeft > 0) {
            Slot& before = slots_[slots_.size() - 2];
            overlap = before.feed.get();
            overlapEnds = --before.overlapLeft == 0;
        }
    }
    // The count goes before any packet past it, so that a decoder knows its
    // own frames before it outputs the next stretch's.
    if (cutFeed != nullptr)
        cutFeed->SetOwnFrames(cutFrames);
    if (seamEnded != nullptr)
        seamEnded->End();
    own->Push(packet, true);
    if (overlap != nullptr) {
        overlap->Push(packet, false);
        if (overlapEnds)
            overlap->End();
    }
}

// The file read to its end, or as far as it can be: the last places, and
// the last stretch.
void StreamedFile::Finish(int error)
{
    bool stopped = false;
    {
        const std::lock_guard<std::mutex> lock(budget_.mutex);
        stopped = budget_.stopping;
    }
    if (!stopped) {
        const ScannedStream scanned = scan_->Finish();
        for (; !unsettled_.empty(); ++placed_) {
            Place(*unsettled_.front(), scanned.packets[placed_]);
            av_packet_free(&unsettled_.front());
            unsettled_.pop_front();
        }
    }
    for (AVPacket*& packet : unsettled_)
        av_packet_free(&packet);
    unsettled_.clear();
    std::vector<PacketFeed*> ending;
    {
        const std::lock_guard<std::mutex> lock(budget_.mutex);
        Slot& last = slots_.back();
        // A reader stopped early leaves its stretch cut short, no longer
        // the file's last.
        last.cut = true;
        last.last = !stopped;
        ending.push_back(last.feed.get());
        if (slots_.size() >= 2 && slots_[slots_.size() - 2].overlapLeft > 0) {
            slots_[slots_.size() - 2].overlapLeft = 0;
            ending.push_back(slots_[slots_.size() - 2].feed.get());
        }
        done_ = true;
        wholeFile_ = error > 0;
        budget_.changed.notify_all();
    }
    for (PacketFeed* feed : ending)
        feed->End(error < 0 ? error : 0);
}

FrameStatus StreamedFile::Open(size_t index, std::unique_ptr<FrameSource>& source)
{
    Slot* slot = nullptr;
    {
        const std::lock_guard<std::mutex> lock(budget_.mutex);
        slot = &slots_[index];
    }
    auto stretch = std::make_unique<EncodedSource>(name_, 1, false, slot->stretch.firstFrame, &slot->record);
    // The one stretch of a raw stream is decoded by a decoder of its own.
    const FrameStatus status = scan_ == nullptr ? stretch->Open(1)
                                                : stretch->OpenFed(*stream_, *slot->feed,
                                                                   slot->hasBefore ? &slot->before : nullptr, index > 0);
    if (status.Found())
        source = std::move(stretch);
    return status;
}

std::optional<DecodedFacts> StreamedFile::Decoded(int64_t firstRead, int64_t lastRead, bool moreAfterLast)
{
    DecodedFacts facts;
    facts.containerRate = containerRate_;
    if (firstRead != 0 || moreAfterLast) {
        facts.reason = firstRead != 0 ? "the run did not read from frame 0" : "the run did not read to the last frame";
        return facts;
    }
    const std::lock_guard<std::mutex> lock(budget_.mutex);
    if (!wholeFile_)
        return std::nullopt;
    TimestampSpan timestamps;
    bool timestampsJoin = true;
    for (size_t i = 0; i < slots_.size(); ++i) {
        const StretchRecord& record = slots_[i].record;
        if (!record.read || !record.ended || (i + 1 < slots_.size() && record.frames != slots_[i].stretch.frames))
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
    facts.fullRange = slots_.front().record.fullRange;
    TimestampRateOf(timestamps, stream_->time_base, facts);
    return facts;
}

}  // namespace

FrameStatus ScanStretches(const std::string& name, std::unique_ptr<EncodedStretches>& stretches)
{
    auto file = std::make_unique<StreamedFile>(name);
    const FrameStatus status = file->Start();
    if (!status.Found())
        return status;
    stretches = std::move(file);
    return {};
}

}  // namespace decode_module
