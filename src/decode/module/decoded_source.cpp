/*
 * Serves the frames of an encoded file by number, decoding forward only. Locate draws frames
 * through Decode up to the one asked for and holds its format and range against the first frame
 * read; Read then copies bytes out of the frame the last Locate settled on, so it must follow one
 * that succeeded. FramesAfter and Decoded may decode one frame more to learn whether the file ends
 * there. When the source closes, its destructor passes the decoding's counts to the stretch's
 * record, if it has one.
 */
#include "decode/module/decoded_source.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavutil/pixdesc.h>
}

#include "decode/encoded_names.h"
#include "input/frame_messages.h"

namespace decode_module {

namespace {

// The frame format of a decoded frame, a full-range (JPEG) format read as
// its plain form; false, with FFmpeg's name, for one seqmeter does not read.
bool FormatOfFrame(const AVFrame& frame, FrameFormat& format, bool& fullRange, std::string& name)
{
    const char* const pixelName = av_get_pix_fmt_name(static_cast<AVPixelFormat>(frame.format));
    name = pixelName != nullptr ? pixelName : "unknown";
    std::string plain = name;
    fullRange = frame.color_range == AVCOL_RANGE_JPEG;
    // "yuvj420p" loses its fourth character and becomes "yuv420p"; the j itself means full range,
    // whatever color_range says.
    if (plain.rfind("yuvj", 0) == 0) {
        plain.erase(3, 1);
        fullRange = true;
    }
    // The parser gets text such as "1920x1080:yuv420p". Its reason is dropped, as Locate words the
    // failure with FFmpeg's name.
    std::string why;
    return ParseFrameFormat(std::to_string(frame.width) + "x" + std::to_string(frame.height) + ":" + plain, format,
                            why);
}

const char* RangeName(bool fullRange)
{
    return fullRange ? "full range" : "limited range";
}


}  // namespace

EncodedSource::EncodedSource(std::string name, int threads, bool keepLast, int64_t firstFrame, StretchRecord* record)
    : name_(std::move(name)), threaded_(threads > 1), keepLast_(keepLast), current_(NewFrame()), kept_(NewFrame()),
      next_(firstFrame), record_(record)
{
}

EncodedSource::~EncodedSource()
{
    // A source that was not opened leaves the record's read flag false.
    if (record_ == nullptr || decoding_ == nullptr)
        return;
    record_->read = true;
    // A decoder that went on past its own frames output all of them.
    record_->frames = std::min(decoding_->Output(), decoding_->OwnFrames());
    // With 100 own frames and 103 output, frames is 100 and ended is true, even if the decoder has
    // not reached its end.
    record_->ended = decoding_->Ended() || decoding_->Output() > decoding_->OwnFrames();
    record_->bytes = decoding_->Bytes();
    record_->timestamps = decoding_->Timestamps();
    record_->fullRange = fullRange_;
}

// This or OpenFed must come before Locate, FramesAfter and Decoded, which use decoding_ without a
// check.
FrameStatus EncodedSource::Open(int threads)
{
    decoding_ = std::make_unique<Decoding>();
    return decoding_->Open(name_, threads);
}

FrameStatus EncodedSource::OpenFed(AVStream& stream, PacketFeed& feed, const std::vector<uint8_t>* before, bool inside)
{
    decoding_ = std::make_unique<Decoding>();
    return decoding_->OpenFed(name_, stream, feed, before, inside);
}

FrameStatus EncodedSource::Decode(AVFrame* frame)
{
    av_frame_unref(frame);
    // Taken before Next, this is both the index of the frame about to come and the count of frames
    // a second decoding has to skip.
    const int64_t handedOut = decoding_->Output();
    FrameStatus status = decoding_->Next(frame);
    if (status.Found() && record_ != nullptr)
        DigestForSeams(*frame, handedOut);
    if (status.answer != FrameAnswer::Failed || !threaded_)
        return status;
    // Frame threads may tell damage a frame late: once they tell any, the
    // file is decoded again from its start on one thread, and its answer
    // (which frame, and why) is the one given. Damage they conceal is not
    // seen here.
    threaded_ = false;
    // The new decoding stays apart until it has caught up, so a failure on the way leaves
    // decoding_ and its counts in place.
    auto alone = std::make_unique<Decoding>();
    status = alone->Open(name_, 1);
    // With 5 frames handed out, frames 0 to 4 are decoded and dropped here, and the last Next
    // below gives frame 5.
    for (int64_t k = 0; status.Found() && k < handedOut; ++k) {
        status = alone->Next(frame);
        av_frame_unref(frame);
    }
    // Running out of frames during the skip is told as frame handedOut missing, since that is the
    // one being asked for.
    if (!status.Found())
        return status.answer == FrameAnswer::NoFrame ? CantFindFrame(handedOut, name_) : status;
    decoding_ = std::move(alone);
    return decoding_->Next(frame);
}

void EncodedSource::DigestForSeams(const AVFrame& frame, int64_t index)
{
    StretchRecord& record = *record_;
    // With 100 own frames and seamFrames 4, indexes 0 to 3 go to head and 100 to 103 to seam.
    if (index < record.seamFrames)
        record.head.push_back(DigestOf(frame));
    const int64_t own = decoding_->OwnFrames();
    // The first test also keeps out negative differences, which would pass the second.
    if (index >= own && index - own < record.seamFrames)
        record.seam.push_back(DigestOf(frame));
}

FrameStatus EncodedSource::Locate(int64_t frameNumber, LocatedFrame& frame)
{
    frame.frameNumber = frameNumber;
    frame.name = name_;
    frame.decoded = true;
    // Read chooses between kept_ and current_ by this flag, so it is cleared before any answer is
    // given.
    readingKept_ = false;
    if (frameNumber < 0)
        return CantFindFrame(frameNumber, name_);
    // This comes before the test for going back, as the kept frame's number is already below
    // next_. The initial keptFrame_ of -1 can't match, negative numbers being refused above.
    if (keepLast_ && frameNumber == keptFrame_) {
        readingKept_ = true;
        frame.format = format_;
        frame.fullRange = fullRange_;
        return {};
    }
    if (frameNumber < next_)
        return CantGoBack(frameNumber, name_, next_ - 1);
    // With next_ at 3 and frame 5 asked for, frames 3, 4 and 5 pass through current_ and next_
    // ends at 6. It moves on only after a frame was decoded.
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
    // The first frame read, not the first decoded, sets the format and range that later ones must
    // match. Frames passed over are not checked.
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
        // av_frame_ref needs an empty target, so the old frame is let go first. The new one shares
        // current_'s buffers, and the next Decode drops only current_'s own reference.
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
    // at runs through the frame as if its planes lay at their offsets without padding; a plane
    // that ends before it is passed over.
    int64_t at = offsetInFrame;
    const int64_t end = offsetInFrame + count;
    for (int p = 0; p < format.planeCount && at < end; ++p) {
        const PlaneGeometry& plane = format.planes[p];
        const int64_t rowBytes = plane.width * format.bytesPerSample;
        while (at < end && at < plane.offset + plane.bytes) {
            const int64_t inPlane = at - plane.offset;
            // With rows of 640 bytes, byte 1000 of a plane is row 1, column 360, so at most 280
            // bytes are copied before the next row.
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

// Decodes one frame past the last one read, once at most, and only where the decoder stands right
// after that frame. next_ does not count the extra frame, so this belongs after the last Locate of
// a new frame.
void EncodedSource::LearnEnd()
{
    if (decoding_->Ended() || moreAfterLast_ || lastRead_ + 1 != next_)
        return;
    FramePointer after = NewFrame();
    const FrameStatus status = Decode(after.get());
    // Only NoFrame proves the end; a failure counts as more to come.
    moreAfterLast_ = status.answer != FrameAnswer::NoFrame;
}

std::optional<int64_t> EncodedSource::FramesAfter(int64_t frameNumber)
{
    LearnEnd();
    if (!decoding_->Ended())
        return std::nullopt;
    // With 10 frames output, 2 follow frame 7; a number past the end gives 0.
    const int64_t after = decoding_->Output() - frameNumber - 1;
    return after < 0 ? 0 : after;
}

std::optional<DecodedFacts> EncodedSource::Decoded()
{
    LearnEnd();
    DecodedFacts facts;
    // firstRead_ is still -1 where nothing was read, which gives this reason too.
    if (firstRead_ != 0)
        facts.reason = "the run did not read from frame 0";
    else if (!decoding_->Ended() || lastRead_ + 1 != decoding_->Output())
        facts.reason = "the run did not read to the last frame";
    facts.wholeRead = facts.reason.empty();
    facts.bytes = decoding_->Bytes();
    facts.frames = decoding_->Output();
    facts.fullRange = fullRange_;
    // An elementary stream has no container to take timestamps or a rate from, so those facts keep
    // their defaults.
    if (!NamesElementaryStream(name_)) {
        const AVStream* const stream = decoding_->Stream();
        TimestampRateOf(decoding_->Timestamps(), stream->time_base, facts);
        facts.containerRate = ContainerRateOf(*stream);
    }
    return facts;
}

}  // namespace decode_module
