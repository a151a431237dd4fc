#ifndef SEQMETER_DECODE_MODULE_DECODED_SOURCE_H
#define SEQMETER_DECODE_MODULE_DECODED_SOURCE_H

#include <memory>
#include <string>
#include <vector>

#include "decode/module/av_decoding.h"
#include "decode/module/frame_digest.h"
#include "input/frame_source.h"

namespace decode_module {

// What a decoding through a stretch of a file did, for the facts of the
// whole file.
struct StretchRecord {
    bool read = false;  // its source was opened and closed again
    int64_t frames = 0;
    bool ended = false;  // the decoder output its last frame
    int64_t bytes = 0;
    TimestampSpan timestamps;
    bool fullRange = false;  // of the first frame read
    // Digests of the first seamFrames frames (set before), and of as many
    // decoded past the stretch's own (its seam with the next).
    int64_t seamFrames = 0;
    std::vector<FrameDigest> head;
    std::vector<FrameDigest> seam;
};

// An encoded file as a side: see encoded_source.h.
class EncodedSource final : public FrameSource {
public:
    // firstFrame: the number of the first frame the decoding gives, which
    // is not 0 where it starts inside the file; record, where given, is
    // told what the decoding did once the source closes.
    EncodedSource(std::string name, int threads, bool keepLast, int64_t firstFrame = 0,
                  StretchRecord* record = nullptr);
    ~EncodedSource() override;
    EncodedSource(const EncodedSource&) = delete;
    EncodedSource& operator=(const EncodedSource&) = delete;

    FrameStatus Open(int threads);
    // A stretch's, fed its packets: see Decoding::OpenFed.
    FrameStatus OpenFed(AVStream& stream, PacketFeed& feed, const std::vector<uint8_t>* before, bool inside);

    bool HasOwnFormat() const override { return true; }

    FrameStatus Locate(int64_t frameNumber, LocatedFrame& frame) override;
    FrameStatus Read(const LocatedFrame& frame, uint8_t* buffer, int64_t count, int64_t offsetInFrame) override;
    std::optional<int64_t> FramesAfter(int64_t frameNumber) override;
    std::optional<DecodedFacts> Decoded() override;

private:
    FrameStatus Decode(AVFrame* frame);
    void DigestForSeams(const AVFrame& frame, int64_t index);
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
    StretchRecord* record_;
};

}  // namespace decode_module

#endif
