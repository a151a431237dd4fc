#include "decode/module/av_decoding.h"

#include <algorithm>
#include <vector>

#include "input/frame_messages.h"

// How a decoding ends at damage: which packet it is in, which frames the
// decoder still holds are intact, and the words that tell it.

namespace decode_module {

bool Decoding::Watching() const
{
    return messages_ != nullptr && (output_ > 0 || watchFromStart_);
}

// The presentation time before which the frames the decoder still holds
// are intact: that of the packet the damage is in and of those after it
// in decoding order, up to more than any decoder reorders; none where one
// of them has none.
std::optional<int64_t> Decoding::IntactBefore()
{
    constexpr int kPacketsAfter = 32;
    int64_t least = takenPts_;
    for (int k = 0; k < kPacketsAfter && least != AV_NOPTS_VALUE && pendingIs_ == Pending::Packet; ++k) {
        least = pending_->pts == AV_NOPTS_VALUE ? AV_NOPTS_VALUE : std::min(least, pending_->pts);
        av_packet_unref(pending_.get());
        ReadAhead();
    }
    if (least == AV_NOPTS_VALUE)
        return std::nullopt;
    return least;
}

// The times of the frames the packets sent before the damage show, in
// showing order, from the first not yet handed out to the damage: the
// frames still to come, where no decoder lost one.
std::vector<int64_t> Decoding::ShownBefore(std::optional<int64_t> before) const
{
    std::vector<int64_t> shown;
    if (!before.has_value())
        return shown;
    for (const int64_t pts : sentPts_)
        if (pts != AV_NOPTS_VALUE && pts < *before && (outputPts_ == AV_NOPTS_VALUE || pts > outputPts_))
            shown.push_back(pts);
    std::sort(shown.begin(), shown.end());
    return shown;
}

// The frames the decoder still holds, received one included, in the order
// it gives them, up to the first that is not the next one shown: a frame
// at or after the damage, or one after a frame the decoder lost.
void Decoding::KeepIntact(FramePointer received, const std::vector<int64_t>& shown)
{
    std::vector<FramePointer> held;
    if (received != nullptr)
        held.push_back(std::move(received));
    // The flush has been sent where the packet being sent is gone.
    if (sending_ != nullptr && avcodec_send_packet(codec_.get(), nullptr) >= 0) {
        for (;;) {
            FramePointer frame = NewFrame();
            if (avcodec_receive_frame(codec_.get(), frame.get()) < 0)
                break;
            held.push_back(std::move(frame));
        }
    }
    if (messages_ != nullptr)
        messages_->Take();
    for (size_t i = 0; i < held.size() && i < shown.size(); ++i) {
        const AVFrame& frame = *held[i];
        if (frame.pts != shown[i] || frame.decode_error_flags != 0 || (frame.flags & AV_FRAME_FLAG_CORRUPT) != 0)
            break;
        intact_.push_back(std::move(held[i]));
    }
}

// A decoder that fails inside a packet may drop frames it was about to
// output: a second one, given only the packets before the damage, gives
// them all once it is flushed.
void Decoding::DecodeAgainBefore(const std::vector<int64_t>& shown)
{
    // A stretch's damage sends the run back to one decoder of the file.
    if (feed_ != nullptr)
        return;
    intact_.clear();
    Decoding again;
    if (!again.Open(name_, 1, taken_).Found())
        return;
    FramePointer frame = NewFrame();
    for (int64_t k = 0; k < output_; ++k)
        if (!again.Next(frame.get()).Found())
            return;
    for (const int64_t pts : shown) {
        FramePointer next = NewFrame();
        if (!again.Next(next.get()).Found() || next->pts != pts)
            return;
        intact_.push_back(std::move(next));
    }
}

// Ends the decoding at the damage, in the last packet taken to send: the
// frames before it in showing order come out first, into frame.
FrameStatus Decoding::StopAt(AVFrame* frame, const std::string& why, FramePointer received)
{
    const bool endsInside = lastSent_ && (!sizedPackets_ || sentShort_);
    const bool readFailed = pendingIs_ == Pending::Error;
    const std::vector<int64_t> shown = ShownBefore(readFailed ? std::nullopt : IntactBefore());
    KeepIntact(std::move(received), shown);
    if (intact_.size() < shown.size())
        DecodeAgainBefore(shown);
    const int64_t failing = output_ + static_cast<int64_t>(intact_.size());
    failed_ = endsInside ? FrameCutShort(failing, name_)
                         : FrameStatus{FrameAnswer::Failed, "Can't decode frame " + std::to_string(failing) +
                                                                " of file " + name_ + ": " + why};
    return Next(frame);
}

// A frame the decoder marks damaged: the frames before it are out.
FrameStatus Decoding::DamagedFrame()
{
    failed_ = {FrameAnswer::Failed,
               "Can't decode frame " + std::to_string(output_) + " of file " + name_ + ": " + Why(0)};
    return failed_;
}

// The decoder's own words where it logged any, else those of the error.
std::string Decoding::Why(int error)
{
    std::optional<std::string> logged = Watching() ? messages_->Take() : std::nullopt;
    if (logged.has_value() && !logged->empty())
        return *logged;
    return error < 0 ? AvErrorText(error) : "the decoder found damage in it";
}

// Whether the decoder has logged an error line that counts as damage;
// lines it may log before that are dropped.
bool Decoding::Reported()
{
    if (messages_ == nullptr)
        return false;
    if (Watching())
        return messages_->Pending();
    messages_->Take();
    return false;
}

}  // namespace decode_module
