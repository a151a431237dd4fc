#include "decode/decode_module.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <numeric>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
}

#include "decode/encoded_names.h"
#include "input/frame_messages.h"

namespace {

std::string AvErrorText(int error)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, text, sizeof text);
    return text;
}

struct FormatCloser {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct CodecCloser {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct PacketFreer {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct FrameFreer {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
using FramePointer = std::unique_ptr<AVFrame, FrameFreer>;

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

// The presentation timestamps of the frames output, in the stream's time
// base: their span, and how far apart neighbours are.
struct TimestampSpan {
    bool usable = true;  // every frame had one, each later than the one before
    int64_t frames = 0;
    int64_t first = 0;
    int64_t last = 0;
    int64_t lastDuration = 0;  // the last frame's own, where the file gives it
    int64_t lastSpacing = 0;
    int64_t leastSpacing = INT64_MAX;
    int64_t mostSpacing = 0;
};

int64_t FrameDuration(const AVFrame& frame)
{
#if LIBAVUTIL_VERSION_INT >= AV_VERSION_INT(58, 0, 0)
    return frame.duration;
#else
    return frame.pkt_duration;
#endif
}

void AddTimestamp(TimestampSpan& span, const AVFrame& frame)
{
    const int64_t pts = frame.best_effort_timestamp;
    if (!span.usable || pts == AV_NOPTS_VALUE || (span.frames > 0 && pts <= span.last)) {
        span.usable = false;
        return;
    }
    if (span.frames == 0) {
        span.first = pts;
    } else {
        span.lastSpacing = pts - span.last;
        span.leastSpacing = std::min(span.leastSpacing, span.lastSpacing);
        span.mostSpacing = std::max(span.mostSpacing, span.lastSpacing);
    }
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
    const int64_t ticks = span.last - span.first + (span.lastDuration > 0 ? span.lastDuration : span.lastSpacing);
    int64_t numerator = span.frames * timeBase.den;
    int64_t denominator = ticks * timeBase.num;
    const int64_t common = std::gcd(numerator, denominator);
    facts.timestampRate = FrameRate{numerator / common, denominator / common};
    facts.timestampSeconds = static_cast<double>(ticks) * timeBase.num / timeBase.den;
}

// One pass of decoding through a file, from its start. Packets are read one
// ahead of the decoder, so that damage in the last one is known for a file
// cut inside a frame.
class Decoding {
public:
    FrameStatus Open(const std::string& name, int threads);

    // The next frame in output order: found, no frame once the decoder has
    // output its last, or the failure of a damaged frame (then for good).
    FrameStatus Next(AVFrame* frame);

    int64_t Output() const { return output_; }
    const TimestampSpan& Timestamps() const { return timestamps_; }
    int64_t Bytes() const { return bytes_; }
    bool Ended() const { return ended_; }
    AVStream* Stream() const { return format_->streams[stream_]; }

private:
    enum class Pending { Packet, End, Error };

    void ReadAhead();
    FrameStatus Damage(const std::string& why);

    std::string name_;
    std::unique_ptr<AVFormatContext, FormatCloser> format_;
    std::unique_ptr<AVCodecContext, CodecCloser> codec_;
    std::unique_ptr<AVPacket, PacketFreer> sending_;
    std::unique_ptr<AVPacket, PacketFreer> pending_;
    Pending pendingIs_ = Pending::End;
    int pendingError_ = 0;
    int stream_ = -1;
    int64_t output_ = 0;
    int64_t bytes_ = 0;
    bool lastSent_ = false;  // the file holds nothing after the packets sent
    // A container gives each packet's size, so that a packet it hands over
    // short (marked corrupt) is one the file ends inside; a raw stream's
    // last packet is only where its bytes end.
    bool sizedPackets_ = false;
    bool sentShort_ = false;
    bool ended_ = false;
    FrameStatus failed_;
    TimestampSpan timestamps_;
};

FrameStatus Decoding::Open(const std::string& name, int threads)
{
    name_ = name;
    sizedPackets_ = !NamesElementaryStream(name);
    // A file that is not there is told as any other missing file is.
    const int file = open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return AsFailure(CantFindFile(name));
    close(file);
    AVFormatContext* opened = nullptr;
    int result = avformat_open_input(&opened, name.c_str(), nullptr, nullptr);
    if (result < 0)
        return NotEncodedVideo(name, AvErrorText(result));
    format_.reset(opened);
    result = avformat_find_stream_info(format_.get(), nullptr);
    if (result < 0)
        return NotEncodedVideo(name, AvErrorText(result));
    for (unsigned i = 0; i < format_->nb_streams; ++i) {
        AVStream* const stream = format_->streams[i];
        const bool video = stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
                           (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) == 0;
        if (video && stream_ < 0)
            stream_ = static_cast<int>(i);
        else
            stream->discard = AVDISCARD_ALL;
    }
    if (stream_ < 0)
        return {FrameAnswer::Failed, "File " + name + " holds no video stream"};
    const AVCodecParameters* const parameters = Stream()->codecpar;
    const AVCodec* const decoder = avcodec_find_decoder(parameters->codec_id);
    if (decoder == nullptr)
        return NotEncodedVideo(name, std::string("no decoder for ") + avcodec_get_name(parameters->codec_id));
    codec_.reset(avcodec_alloc_context3(decoder));
    if (codec_ == nullptr)
        throw std::bad_alloc();
    result = avcodec_parameters_to_context(codec_.get(), parameters);
    if (result < 0)
        return NotEncodedVideo(name, AvErrorText(result));
    codec_->pkt_timebase = Stream()->time_base;
    codec_->thread_count = threads;
    codec_->thread_type = threads > 1 ? FF_THREAD_FRAME : 0;
    // Damage ends the decoding rather than being concealed.
    codec_->err_recognition |= AV_EF_EXPLODE;
    result = avcodec_open2(codec_.get(), decoder, nullptr);
    if (result < 0)
        return NotEncodedVideo(name, AvErrorText(result));
    sending_.reset(av_packet_alloc());
    pending_.reset(av_packet_alloc());
    if (sending_ == nullptr || pending_ == nullptr)
        throw std::bad_alloc();
    ReadAhead();
    return {};
}

void Decoding::ReadAhead()
{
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
        if (pending_->stream_index == stream_) {
            pendingIs_ = Pending::Packet;
            return;
        }
        av_packet_unref(pending_.get());
    }
}

FrameStatus Decoding::Damage(const std::string& why)
{
    const bool endsInside = lastSent_ && (!sizedPackets_ || sentShort_);
    failed_ = endsInside ? FrameCutShort(output_, name_)
                        : FrameStatus{FrameAnswer::Failed,
                                      "Can't decode frame " + std::to_string(output_) + " of file " + name_ + ": " + why};
    return failed_;
}

FrameStatus Decoding::Next(AVFrame* frame)
{
    if (!failed_.Found())
        return failed_;
    if (ended_)
        return {FrameAnswer::NoFrame, ""};
    for (;;) {
        int result = avcodec_receive_frame(codec_.get(), frame);
        if (result == 0) {
            if (frame->decode_error_flags != 0 || (frame->flags & AV_FRAME_FLAG_CORRUPT) != 0) {
                av_frame_unref(frame);
                return Damage("the decoder found damage in it");
            }
            ++output_;
            AddTimestamp(timestamps_, *frame);
            return {};
        }
        if (result == AVERROR_EOF) {
            ended_ = true;
            return {FrameAnswer::NoFrame, ""};
        }
        if (result != AVERROR(EAGAIN))
            return Damage(AvErrorText(result));
        if (pendingIs_ == Pending::End) {
            if (lastSent_ && sending_ == nullptr) {
                ended_ = true;
                return {FrameAnswer::NoFrame, ""};
            }
            // No packet is left: the decoder gives up the frames it holds.
            lastSent_ = true;
            result = avcodec_send_packet(codec_.get(), nullptr);
            sending_.reset();
            if (result < 0 && result != AVERROR_EOF)
                return Damage(AvErrorText(result));
            continue;
        }
        if (pendingIs_ == Pending::Error)
            return Damage(AvErrorText(pendingError_));
        std::swap(sending_, pending_);
        ReadAhead();
        lastSent_ = pendingIs_ == Pending::End;
        sentShort_ = (sending_->flags & AV_PKT_FLAG_CORRUPT) != 0;
        if (sentShort_)
            return Damage("the file marks its data damaged");
        bytes_ += sending_->size;
        result = avcodec_send_packet(codec_.get(), sending_.get());
        av_packet_unref(sending_.get());
        if (result < 0 && result != AVERROR(EAGAIN))
            return Damage(AvErrorText(result));
    }
}

// The frame format of a decoded frame, a full-range (JPEG) format read as
// its plain form; false, with FFmpeg's name, for one seqmeter does not read.
bool FormatOfFrame(const AVFrame& frame, FrameFormat& format, bool& fullRange, std::string& name)
{
    const char* const pixelName = av_get_pix_fmt_name(static_cast<AVPixelFormat>(frame.format));
    name = pixelName != nullptr ? pixelName : "unknown";
    std::string plain = name;
    fullRange = frame.color_range == AVCOL_RANGE_JPEG;
    if (plain.rfind("yuvj", 0) == 0) {
        plain.erase(3, 1);
        fullRange = true;
    }
    std::string why;
    return ParseFrameFormat(std::to_string(frame.width) + "x" + std::to_string(frame.height) + ":" + plain, format,
                            why);
}

const char* RangeName(bool fullRange)
{
    return fullRange ? "full range" : "limited range";
}

class EncodedSource final : public FrameSource {
public:
    EncodedSource(std::string name, int threads, bool keepLast)
        : name_(std::move(name)), threaded_(threads > 1), keepLast_(keepLast), current_(NewFrame()),
          kept_(NewFrame())
    {
    }

    FrameStatus Open(int threads)
    {
        decoding_ = std::make_unique<Decoding>();
        return decoding_->Open(name_, threads);
    }

    bool HasOwnFormat() const override { return true; }

    FrameStatus Locate(int64_t frameNumber, LocatedFrame& frame) override;
    FrameStatus Read(const LocatedFrame& frame, uint8_t* buffer, int64_t count, int64_t offsetInFrame) override;
    std::optional<int64_t> FramesAfter(int64_t frameNumber) override;
    std::optional<DecodedFacts> Decoded() override;

private:
    FrameStatus Decode(AVFrame* frame);
    void LearnEnd();

    std::string name_;
    bool threaded_;
    bool keepLast_;
    std::unique_ptr<Decoding> decoding_;
    FramePointer current_;
    FramePointer kept_;
    int64_t keptFrame_ = -1;
    bool readingKept_ = false;
    int64_t next_ = 0;  // the frame the decoder outputs next
    bool moreAfterLast_ = false;  // a frame was decoded past the run's last, to learn the end
    int64_t firstRead_ = -1;
    int64_t lastRead_ = -1;
    FrameFormat format_;
    bool fullRange_ = false;  // of the first frame read
};

FrameStatus EncodedSource::Decode(AVFrame* frame)
{
    av_frame_unref(frame);
    const int64_t handedOut = decoding_->Output();
    FrameStatus status = decoding_->Next(frame);
    if (status.answer != FrameAnswer::Failed || !threaded_)
        return status;
    // Frame threads may tell damage a frame late: once they tell any, the
    // file is decoded again from its start on one thread, and its answer
    // (which frame, and why) is the one given. Damage they conceal is not
    // seen here.
    threaded_ = false;
    auto alone = std::make_unique<Decoding>();
    status = alone->Open(name_, 1);
    for (int64_t k = 0; status.Found() && k < handedOut; ++k) {
        status = alone->Next(frame);
        av_frame_unref(frame);
    }
    if (!status.Found())
        return status.answer == FrameAnswer::NoFrame ? CantFindFrame(handedOut, name_) : status;
    decoding_ = std::move(alone);
    return decoding_->Next(frame);
}

FrameStatus EncodedSource::Locate(int64_t frameNumber, LocatedFrame& frame)
{
    frame.frameNumber = frameNumber;
    frame.name = name_;
    frame.decoded = true;
    readingKept_ = false;
    if (frameNumber < 0)
        return CantFindFrame(frameNumber, name_);
    if (keepLast_ && frameNumber == keptFrame_) {
        readingKept_ = true;
        frame.format = format_;
        frame.fullRange = fullRange_;
        return {};
    }
    if (frameNumber < next_)
        return CantGoBack(frameNumber, name_, next_ - 1);
    for (; next_ <= frameNumber; ++next_) {
        const FrameStatus status = Decode(current_.get());
        if (status.answer == FrameAnswer::NoFrame)
            return CantFindFrame(frameNumber, name_);
        if (!status.Found())
            return status;
    }
    FrameFormat format;
    std::string name;
    if (!FormatOfFrame(*current_, format, frame.fullRange, name))
        return {FrameAnswer::Failed, "File " + name_ + " decodes to " + name + " frames, which seqmeter does not read"};
    if (lastRead_ < 0) {
        format_ = format;
        fullRange_ = frame.fullRange;
        firstRead_ = frameNumber;
    } else if (!SameFrameFormat(format, format_)) {
        return {FrameAnswer::Failed, "Frame " + std::to_string(frameNumber) + " of file " + name_ + " decodes to " +
                                         DescribeFrameFormat(format) + ", but the frames before it are " +
                                         DescribeFrameFormat(format_)};
    }
    if (lastRead_ >= 0 && frame.fullRange != fullRange_)
        return {FrameAnswer::Failed, "Frame " + std::to_string(frameNumber) + " of file " + name_ + " is " +
                                         RangeName(frame.fullRange) + ", but the frames before it are " +
                                         RangeName(fullRange_)};
    frame.format = format_;
    lastRead_ = frameNumber;
    if (keepLast_) {
        av_frame_unref(kept_.get());
        if (av_frame_ref(kept_.get(), current_.get()) < 0)
            throw std::bad_alloc();
        keptFrame_ = frameNumber;
    }
    return {};
}

FrameStatus EncodedSource::Read(const LocatedFrame& frame, uint8_t* buffer, int64_t count, int64_t offsetInFrame)
{
    // Plane by plane and row by row: the decoder's rows are padded.
    const AVFrame& decoded = readingKept_ ? *kept_ : *current_;
    const FrameFormat& format = frame.format;
    int64_t at = offsetInFrame;
    const int64_t end = offsetInFrame + count;
    for (int p = 0; p < format.planeCount && at < end; ++p) {
        const PlaneGeometry& plane = format.planes[p];
        const int64_t rowBytes = plane.width * format.bytesPerSample;
        while (at < end && at < plane.offset + plane.bytes) {
            const int64_t inPlane = at - plane.offset;
            const int64_t row = inPlane / rowBytes;
            const int64_t column = inPlane % rowBytes;
            const int64_t bytes = std::min(rowBytes - column, end - at);
            std::memcpy(buffer + (at - offsetInFrame),
                        decoded.data[p] + row * static_cast<int64_t>(decoded.linesize[p]) + column,
                        static_cast<size_t>(bytes));
            at += bytes;
        }
    }
    return {};
}

void EncodedSource::LearnEnd()
{
    if (decoding_->Ended() || moreAfterLast_ || lastRead_ + 1 != next_)
        return;
    FramePointer after = NewFrame();
    const FrameStatus status = Decode(after.get());
    moreAfterLast_ = status.answer != FrameAnswer::NoFrame;
}

std::optional<int64_t> EncodedSource::FramesAfter(int64_t frameNumber)
{
    LearnEnd();
    if (!decoding_->Ended())
        return std::nullopt;
    const int64_t after = decoding_->Output() - frameNumber - 1;
    return after < 0 ? 0 : after;
}

std::optional<DecodedFacts> EncodedSource::Decoded()
{
    LearnEnd();
    DecodedFacts facts;
    if (firstRead_ != 0)
        facts.reason = "the run did not read from frame 0";
    else if (!decoding_->Ended() || lastRead_ + 1 != decoding_->Output())
        facts.reason = "the run did not read to the last frame";
    facts.wholeRead = facts.reason.empty();
    facts.bytes = decoding_->Bytes();
    facts.frames = decoding_->Output();
    facts.fullRange = fullRange_;
    if (!NamesElementaryStream(name_)) {
        const AVStream* const stream = decoding_->Stream();
        TimestampRateOf(decoding_->Timestamps(), stream->time_base, facts);
        for (const AVRational rate : {stream->avg_frame_rate, stream->r_frame_rate}) {
            if (rate.num > 0 && rate.den > 0) {
                facts.containerRate = FrameRate{rate.num, rate.den};
                break;
            }
        }
    }
    return facts;
}

}  // namespace

const char* SeqmeterDecodeBuild()
{
    return SEQMETER_BUILD_ID;
}

void SeqmeterOpenEncoded(const std::string* name, int threads, bool keepLast, std::unique_ptr<FrameSource>* source,
                         FrameStatus* status)
{
    // The libraries' own notes on damage would reach standard error, which
    // carries only this tool's messages.
    av_log_set_level(AV_LOG_QUIET);
    const int decoderThreads = NamesElementaryStream(*name) ? 1 : threads;
    auto encoded = std::make_unique<EncodedSource>(*name, decoderThreads, keepLast);
    *status = encoded->Open(decoderThreads);
    if (status->Found())
        *source = std::move(encoded);
}
