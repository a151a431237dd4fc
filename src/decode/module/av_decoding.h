#ifndef SEQMETER_DECODE_MODULE_AV_DECODING_H
#define SEQMETER_DECODE_MODULE_AV_DECODING_H

// The decoding module's own: one pass of FFmpeg's decoder through a file,
// and what it learns of the frames' timestamps. Only the module includes it.

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "decode/module/decoder_messages.h"
#include "decode/module/packet_feed.h"
#include "input/frame_source.h"

namespace decode_module {

std::string AvErrorText(int error);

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
using FormatPointer = std::unique_ptr<AVFormatContext, FormatCloser>;

FramePointer NewFrame();

FrameStatus NotEncodedVideo(const std::string& name, const std::string& why);

// Opens a file for its packets: its first video stream, the others
// discarded.
FrameStatus OpenVideoFile(const std::string& name, FormatPointer& format, AVStream*& video);

// The presentation timestamps of the frames output, in the stream's time
// base: their span, and how far apart neighbours are.
struct TimestampSpan {
    bool usable = true;  // every frame had one, each later than the one before
    bool allFromPts = true;  // each was the frame's own pts, not a guess from the packets
    int64_t frames = 0;
    int64_t first = 0;
    int64_t last = 0;
    int64_t lastDuration = 0;  // the last frame's own, where the file gives it
    int64_t lastSpacing = 0;
    int64_t leastSpacing = INT64_MAX;
    int64_t mostSpacing = 0;
};

void AddTimestamp(TimestampSpan& span, const AVFrame& frame);

// Frames over the time the timestamps span, where they vary.
void TimestampRateOf(const TimestampSpan& span, AVRational timeBase, DecodedFacts& facts);

// The container's own frame rate, where it gives one.
std::optional<FrameRate> ContainerRateOf(const AVStream& stream);

// One pass of decoding through a file, from its start, or through one
// stretch's packets and those of its seam, as a feed gives them. Packets
// are read one ahead of the decoder, so that damage in the last one is
// known for a file cut inside a frame.
//
// Damage ends the decoding at the packet where the decoder tells it: by an
// error it returns, a frame it marks, or, on one thread, a line it logs at
// error level once it has output a picture (before that, a decoder that
// starts inside a file notes the references it lacks, and only the errors
// it returns count). The frames it still holds then come out, and those
// shown before the first frame lost or damaged are handed out first.
class Decoding {
public:
    Decoding() = default;
    ~Decoding();
    Decoding(const Decoding&) = delete;
    Decoding& operator=(const Decoding&) = delete;

    // The file's first packets of its video stream, at most packets of them.
    FrameStatus Open(const std::string& name, int threads, int64_t packets = INT64_MAX);

    // A decoding of one thread given its packets by a feed, the stream's
    // own being read elsewhere; inside: it starts past the file's start,
    // after the parameter sets before.
    FrameStatus OpenFed(const std::string& name, AVStream& stream, PacketFeed& feed,
                        const std::vector<uint8_t>* before, bool inside);

    // The next frame in output order: found, no frame once the decoder has
    // output its last, or the failure of a damaged frame (then for good).
    FrameStatus Next(AVFrame* frame);

    int64_t Output() const { return output_; }
    // The frames of a fed stretch's own, as far as the feed knows yet:
    // those after them are its seam's.
    int64_t OwnFrames() const { return ownFrames_; }
    const TimestampSpan& Timestamps() const { return timestamps_; }
    int64_t Bytes() const { return bytes_; }
    bool Ended() const { return ended_; }
    AVStream* Stream() const { return stream_; }

private:
    enum class Pending { Packet, End, Error };

    FrameStatus OpenDecoder(int threads);
    void ReadAhead();
    int SendPacket();
    void Count(const AVFrame& frame);
    bool Watching() const;
    bool Reported();
    std::string Why(int error);
    FrameStatus StopAt(AVFrame* frame, const std::string& why, FramePointer received = nullptr);
    FrameStatus DamagedFrame();
    std::optional<int64_t> IntactBefore();
    std::vector<int64_t> ShownBefore(std::optional<int64_t> before) const;
    void KeepIntact(FramePointer received, const std::vector<int64_t>& shown);
    void DecodeAgainBefore(const std::vector<int64_t>& shown);

    std::string name_;
    FormatPointer format_;
    AVStream* stream_ = nullptr;
    PacketFeed* feed_ = nullptr;
    std::unique_ptr<AVCodecContext, CodecCloser> codec_;
    std::unique_ptr<AVPacket, PacketFreer> sending_;
    std::unique_ptr<AVPacket, PacketFreer> pending_;
    Pending pendingIs_ = Pending::End;
    bool pendingOwn_ = true;  // a packet of the stretch's own, not its seam's
    int pendingError_ = 0;
    int64_t packetLimit_ = INT64_MAX;  // the packets of the video stream read, at most
    int64_t packetsRead_ = 0;
    const std::vector<uint8_t>* before_ = nullptr;  // parameter sets the first packet needs
    int64_t ownFrames_ = INT64_MAX;
    bool sentFirst_ = false;
    int64_t output_ = 0;
    int64_t bytes_ = 0;
    bool lastSent_ = false;  // the file holds nothing after the packets sent
    // A container gives each packet's size, so that a packet it hands over
    // short (marked corrupt) is one the file ends inside; a raw stream's
    // last packet is only where its bytes end.
    bool sizedPackets_ = false;
    bool sentShort_ = false;
    bool ended_ = false;
    std::unique_ptr<DecoderMessages> messages_;  // a decoder of one thread's
    // A decoder that starts inside the file takes every line it logs as
    // damage: one decoder from the start would have been past its first
    // picture there.
    bool watchFromStart_ = false;
    int64_t takenPts_ = AV_NOPTS_VALUE;  // of the last packet taken to send
    int64_t taken_ = -1;  // its index in the range
    std::deque<int64_t> sentPts_;  // of the last packets sent, a frame each
    int64_t outputPts_ = AV_NOPTS_VALUE;  // of the last frame handed out
    std::deque<FramePointer> intact_;  // frames the damage left, to hand out
    FrameStatus failed_;
    TimestampSpan timestamps_;
};

}  // namespace decode_module

#endif
