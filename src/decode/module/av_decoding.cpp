/*
 * Runs one pass of FFmpeg's decoder over a video stream and gives out its frames one by one, in
 * output order. Packets come either from a file opened here or from a feed filled elsewhere, and
 * ReadAhead hides the difference by keeping one packet waiting in pending_. Next drives the
 * decoder: it takes what output there is, and sends the waiting packet only when the decoder asks
 * for input. Count then adds each frame handed out to the running timestamp span, from which
 * TimestampRateOf can work out a rate. Open or OpenFed has to succeed before Next is called.
 */
#include "decode/module/av_decoding.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <numeric>
#include <unistd.h>

#include "decode/encoded_names.h"
#include "input/frame_messages.h"

namespace decode_module {

std::string AvErrorText(int error)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, text, sizeof text);
    return text;
}


// Throws rather than returning null, so callers use the frame untested. It has no picture buffers
// yet.
FramePointer NewFrame()
{
    FramePointer frame(av_frame_alloc());
    if (frame == nullptr)
        throw std::bad_alloc();
    return frame;
}

FrameStatus NotEncodedVideo(const std::string& name, const std::string& why)
{
    return {FrameAnswer::Failed, "Can't read file " + name + " as encoded video: " + why};
}


// The field's name depends on libavutil's version, so it is chosen at compile time.
int64_t FrameDuration(const AVFrame& frame)
{
#if LIBAVUTIL_VERSION_INT >= AV_VERSION_INT(58, 0, 0)
    return frame.duration;
#else
    return frame.pkt_duration;
#endif
}

// One missing, repeated or backward timestamp makes the span unusable for good: usable is tested
// first, so later frames change nothing.
void AddTimestamp(TimestampSpan& span, const AVFrame& frame)
{
    const int64_t pts = frame.best_effort_timestamp;
    if (!span.usable || pts == AV_NOPTS_VALUE || (span.frames > 0 && pts <= span.last)) {
        span.usable = false;
        return;
    }
    // The first frame has no neighbour, so leastSpacing keeps its INT64_MAX until a second one
    // comes.
    if (span.frames == 0) {
        span.first = pts;
    } else {
        span.lastSpacing = pts - span.last;
        span.leastSpacing = std::min(span.leastSpacing, span.lastSpacing);
        span.mostSpacing = std::max(span.mostSpacing, span.lastSpacing);
    }
    span.allFromPts = span.allFromPts && pts == frame.pts;
    span.last = pts;
    span.lastDuration = FrameDuration(frame);
    ++span.frames;
}

// Frames over the time the timestamps span, to the end of the last frame
// (its own duration, else the spacing before it), where the spacing varies
// by more than a tick: timestamps rounded to the time base differ by one
// at a constant rate (41 and 42 ms at 24000/1001 in 1/1000).
void TimestampRateOf(const TimestampSpan& span, AVRational timeBase, DecodedFacts& facts)
{
    if (!span.usable || span.frames < 2 || span.mostSpacing - span.leastSpacing <= 1 || timeBase.num <= 0 ||
        timeBase.den <= 0)
        return;
    // Timestamps 0, 40 and 120 in 1/1000, the last frame lasting 40, span 160 ticks: 3 * 1000 over
    // 160 * 1 reduces by 40 to 75/4, that is 18.75 frames a second over 0.16 s. The timestamps
    // strictly rise, so ticks is above zero and so is the denominator.
    const int64_t ticks = span.last - span.first + (span.lastDuration > 0 ? span.lastDuration : span.lastSpacing);
    int64_t numerator = span.frames * timeBase.den;
    int64_t denominator = ticks * timeBase.num;
    const int64_t common = std::gcd(numerator, denominator);
    facts.timestampRate = FrameRate{numerator / common, denominator / common};
    facts.timestampSeconds = static_cast<double>(ticks) * timeBase.num / timeBase.den;
}



FrameStatus OpenVideoFile(const std::string& name, FormatPointer& format, AVStream*& video)
{
    // A file that is not there is told as any other missing file is.
    const int file = open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return AsFailure(CantFindFile(name));
    // The descriptor only proved that the file opens; libavformat opens it again by name.
    close(file);
    AVFormatContext* opened = nullptr;
    int result = avformat_open_input(&opened, name.c_str(), nullptr, nullptr);
    if (result < 0)
        return NotEncodedVideo(name, AvErrorText(result));
    // Owned only from here: avformat_open_input frees the context itself when it fails.
    format.reset(opened);
    result = avformat_find_stream_info(format.get(), nullptr);
    if (result < 0)
        return NotEncodedVideo(name, AvErrorText(result));
    video = nullptr;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        AVStream* const stream = format->streams[i];
        // Cover art is stored as a video stream of one attached picture, and must not be taken for
        // the video.
        const bool isVideo = stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
                             (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) == 0;
        if (isVideo && video == nullptr)
            video = stream;
        else
            stream->discard = AVDISCARD_ALL;
    }
    if (video == nullptr)
        return {FrameAnswer::Failed, "File " + name + " holds no video stream"};
    return {};
}

// The feed is borrowed, so it is closed here but not freed.
Decoding::~Decoding()
{
    if (feed_ != nullptr)
        feed_->Close();
}

FrameStatus Decoding::Open(const std::string& name, int threads, int64_t packets)
{
    name_ = name;
    packetLimit_ = packets;
    sizedPackets_ = !NamesElementaryStream(name);
    const FrameStatus opened = OpenVideoFile(name, format_, stream_);
    if (!opened.Found())
        return opened;
    return OpenDecoder(threads);
}

// The stream, the feed and the parameter sets are kept as pointers and have to outlive this
// object. format_ stays null, so packets can come from the feed alone.
FrameStatus Decoding::OpenFed(const std::string& name, AVStream& stream, PacketFeed& feed,
                              const std::vector<uint8_t>* before, bool inside)
{
    name_ = name;
    stream_ = &stream;
    feed_ = &feed;
    before_ = before;
    watchFromStart_ = inside;
    sizedPackets_ = true;
    return OpenDecoder(1);
}

FrameStatus Decoding::OpenDecoder(int threads)
{
    const AVCodecParameters* const parameters = Stream()->codecpar;
    const AVCodec* const decoder = avcodec_find_decoder(parameters->codec_id);
    if (decoder == nullptr)
        return NotEncodedVideo(name_, std::string("no decoder for ") + avcodec_get_name(parameters->codec_id));
    codec_.reset(avcodec_alloc_context3(decoder));
    if (codec_ == nullptr)
        throw std::bad_alloc();
    int result = avcodec_parameters_to_context(codec_.get(), parameters);
    if (result < 0)
        return NotEncodedVideo(name_, AvErrorText(result));
    codec_->pkt_timebase = Stream()->time_base;
    codec_->thread_count = threads;
    codec_->thread_type = threads > 1 ? FF_THREAD_FRAME : 0;
    // Damage ends the decoding rather than being concealed, and pictures
    // the stream gives hashes of are checked against them.
    codec_->err_recognition |= AV_EF_EXPLODE | AV_EF_CRCCHECK;
    result = avcodec_open2(codec_.get(), decoder, nullptr);
    if (result < 0)
        return NotEncodedVideo(name_, AvErrorText(result));
    if (threads == 1)
        messages_ = std::make_unique<DecoderMessages>(codec_.get());
    sending_.reset(av_packet_alloc());
    pending_.reset(av_packet_alloc());
    if (sending_ == nullptr || pending_ == nullptr)
        throw std::bad_alloc();
    // Next expects a packet to be waiting already. A read error met here does not fail the
    // opening; Next returns it when it gets to that packet.
    ReadAhead();
    return {};
}

// Expects pending_ to be blank, and leaves in it the next packet of the video stream, or the
// reason there is none in pendingIs_.
void Decoding::ReadAhead()
{
    if (feed_ != nullptr) {
        const PacketFeed::Popped popped = feed_->Pop(pending_.get());
        // Taken afresh with each packet, since the feed may learn the count only after decoding
        // has begun.
        ownFrames_ = popped.ownFrames;
        pendingOwn_ = popped.own;
        pendingIs_ = popped.got == PacketFeed::Got::Packet ? Pending::Packet
                     : popped.got == PacketFeed::Got::End  ? Pending::End
                                                           : Pending::Error;
        pendingError_ = popped.error;
        return;
    }
    for (;;) {
        const int result = av_read_frame(format_.get(), pending_.get());
        if (result == AVERROR_EOF) {
            pendingIs_ = Pending::End;
            return;
        }
        if (result < 0) {
            pendingIs_ = Pending::Error;
            pendingError_ = result;
            return;
        }
        if (pending_->stream_index == stream_->index) {
            // Only the video stream's packets count. With a limit of 2, the third is read, dropped
            // and told as the end.
            if (packetsRead_++ >= packetLimit_) {
                av_packet_unref(pending_.get());
                pendingIs_ = Pending::End;
                return;
            }
            pendingIs_ = Pending::Packet;
            return;
        }
        av_packet_unref(pending_.get());
    }
}

void Decoding::Count(const AVFrame& frame)
{
    // Frames of the seam raise output_ but stay out of the timestamps: with 17 own frames, indexes
    // 0 to 16 are added and the next is not.
    if (output_++ < ownFrames_)
        AddTimestamp(timestamps_, frame);
    outputPts_ = frame.pts;
}

FrameStatus Decoding::Next(AVFrame* frame)
{
    // Comes before the test of failed_, so that the frames saved from the damage are handed out
    // ahead of the failure.
    if (!intact_.empty()) {
        av_frame_move_ref(frame, intact_.front().get());
        intact_.pop_front();
        Count(*frame);
        return {};
    }
    if (!failed_.Found())
        return failed_;
    if (ended_)
        return {FrameAnswer::NoFrame, ""};
    for (;;) {
        // Output is drained before more is sent; EAGAIN here means that the decoder wants a
        // packet.
        int result = avcodec_receive_frame(codec_.get(), frame);
        if (result == 0) {
            if (frame->decode_error_flags != 0 || (frame->flags & AV_FRAME_FLAG_CORRUPT) != 0) {
                av_frame_unref(frame);
                return DamagedFrame();
            }
            if (Reported()) {
                // Logged as it gave the frame: the damage is in a packet
                // after the frame's, which may yet be intact.
                FramePointer received = NewFrame();
                av_frame_move_ref(received.get(), frame);
                return StopAt(frame, Why(0), std::move(received));
            }
            Count(*frame);
            return {};
        }
        if (result == AVERROR_EOF) {
            ended_ = true;
            return {FrameAnswer::NoFrame, ""};
        }
        if (result != AVERROR(EAGAIN)) {
            return StopAt(frame, Why(result));
        }
        // Catches a line logged for the packet sent last when no frame came of it, before another
        // packet can blur which one was damaged.
        if (Reported()) {
            return StopAt(frame, Why(0));
        }
        if (pendingIs_ == Pending::End) {
            // lastSent_ may be set before the decoder is flushed, so the null sending_ is what
            // tells that the flush was done. A decoder still asking for input after it has nothing
            // more to give, and the loop ends.
            if (lastSent_ && sending_ == nullptr) {
                ended_ = true;
                return {FrameAnswer::NoFrame, ""};
            }
            // No packet is left: the decoder gives up the frames it holds.
            lastSent_ = true;
            result = avcodec_send_packet(codec_.get(), nullptr);
            sending_.reset();
            if (result < 0 && result != AVERROR_EOF) {
                return StopAt(frame, Why(result));
            }
            continue;
        }
        if (pendingIs_ == Pending::Error) {
            return StopAt(frame, AvErrorText(pendingError_));
        }
        std::swap(sending_, pending_);
        // Saved first, because ReadAhead overwrites pendingOwn_ with the following packet's.
        const bool own = pendingOwn_;
        ReadAhead();
        lastSent_ = pendingIs_ == Pending::End;
        sentShort_ = (sending_->flags & AV_PKT_FLAG_CORRUPT) != 0;
        // The packet's place is noted before the test for damage, so a packet refused there is
        // already the one on record. taken_ starts at -1, which makes the first packet 0.
        takenPts_ = sending_->pts;
        ++taken_;
        if (sentShort_) {
            return StopAt(frame, "the file marks its data damaged");
        }
        if (own)
            bytes_ += sending_->size;
        // More than any decoder holds back, for the frames damage leaves.
        constexpr size_t kSentKept = 64;
        sentPts_.push_back(sending_->pts);
        if (sentPts_.size() > kSentKept)
            sentPts_.pop_front();
        result = SendPacket();
        av_packet_unref(sending_.get());
        if (result < 0 && result != AVERROR(EAGAIN)) {
            return StopAt(frame, Why(result));
        }
    }
}

// The packet being sent; the first of a stretch goes with the parameter
// sets it needs in front of it.
int Decoding::SendPacket()
{
    const bool first = !sentFirst_;
    sentFirst_ = true;
    if (!first || before_ == nullptr || before_->empty())
        return avcodec_send_packet(codec_.get(), sending_.get());
    std::unique_ptr<AVPacket, PacketFreer> joined(av_packet_alloc());
    const size_t before = before_->size();
    // The copied properties carry the timestamps and flags over, so frames decoded from the joined
    // packet keep their pts. Sets of 40 bytes before a packet of 1000 make one of 1040, while
    // bytes_ has counted only the 1000.
    if (joined == nullptr || av_new_packet(joined.get(), static_cast<int>(before) + sending_->size) < 0 ||
        av_packet_copy_props(joined.get(), sending_.get()) < 0)
        throw std::bad_alloc();
    std::memcpy(joined->data, before_->data(), before);
    std::memcpy(joined->data + before, sending_->data, static_cast<size_t>(sending_->size));
    return avcodec_send_packet(codec_.get(), joined.get());
}

std::optional<FrameRate> ContainerRateOf(const AVStream& stream)
{
    // The average rate is preferred, and r_frame_rate serves only where the average is unset. A
    // zero numerator or denominator means unknown.
    for (const AVRational rate : {stream.avg_frame_rate, stream.r_frame_rate})
        if (rate.num > 0 && rate.den > 0)
            return FrameRate{rate.num, rate.den};
    return std::nullopt;
}

}  // namespace decode_module
