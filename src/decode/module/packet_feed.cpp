/*
 * The queue between the file's reader and one stretch's decoder. The reader pushes packets and
 * then ends the feed; the decoder pops until it gets End or Error, or closes the feed early. The
 * feeds of a file share the budget's mutex and byte count, so a queue and the count change
 * together under that lock.
 */
#include "decode/module/packet_feed.h"

#include <new>

namespace decode_module {

PacketFeed::~PacketFeed()
{
    const std::lock_guard<std::mutex> lock(budget_.mutex);
    DropAll();
}

// The caller holds the budget's lock.
void PacketFeed::DropAll()
{
    for (Entry& entry : entries_) {
        budget_.bytes -= entry.packet->size;
        av_packet_free(&entry.packet);
    }
    entries_.clear();
}

void PacketFeed::Push(const AVPacket& packet, bool own)
{
    AVPacket* const copy = av_packet_clone(&packet);
    if (copy == nullptr)
        throw std::bad_alloc();
    const std::lock_guard<std::mutex> lock(budget_.mutex);
    // After Close or End the packet is dropped, so the reader may go on pushing.
    if (!closed_ && !ended_) {
        entries_.push_back({copy, own});
        budget_.bytes += copy->size;
        if (decoderWaits_)
            arrived_.notify_one();
    } else {
        AVPacket* dropped = copy;
        av_packet_free(&dropped);
    }
}

void PacketFeed::SetOwnFrames(int64_t frames)
{
    const std::lock_guard<std::mutex> lock(budget_.mutex);
    ownFrames_ = frames;
}

void PacketFeed::End(int error)
{
    const std::lock_guard<std::mutex> lock(budget_.mutex);
    // The first End settles the error.
    if (!ended_)
        error_ = error;
    ended_ = true;
    arrived_.notify_all();
}

PacketFeed::Popped PacketFeed::Pop(AVPacket* packet)
{
    std::unique_lock<std::mutex> lock(budget_.mutex);
    if (entries_.empty() && !ended_ && !budget_.stopping) {
        // Counted before the reader is woken, so that it finds a decoder waiting.
        ++budget_.waiting;
        budget_.WakeReader();
        decoderWaits_ = true;
        arrived_.wait(lock, [this] { return !entries_.empty() || ended_ || budget_.stopping; });
        decoderWaits_ = false;
        --budget_.waiting;
    }
    Popped popped;
    popped.ownFrames = ownFrames_;
    // Reached only with the queue empty: packets already there go out before the end or an error.
    if (entries_.empty()) {
        popped.got = error_ < 0 ? Got::Error : Got::End;
        popped.error = error_;
        // A run that stops takes the feeds it leaves as ended.
        return popped;
    }
    Entry entry = entries_.front();
    entries_.pop_front();
    // Taken off before the move, which resets the entry's packet and its size.
    budget_.bytes -= entry.packet->size;
    av_packet_move_ref(packet, entry.packet);
    av_packet_free(&entry.packet);
    popped.got = Got::Packet;
    popped.own = entry.own;
    if (budget_.bytes <= FeedBudget::kMostBytes)
        budget_.WakeReader();
    return popped;
}

void PacketFeed::Close()
{
    const std::lock_guard<std::mutex> lock(budget_.mutex);
    closed_ = true;
    DropAll();
    budget_.WakeReader();
}

}  // namespace decode_module
