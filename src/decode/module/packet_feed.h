#ifndef SEQMETER_DECODE_MODULE_PACKET_FEED_H
#define SEQMETER_DECODE_MODULE_PACKET_FEED_H

// The packets of a file read once and handed to the decoders of its
// stretches: one reader demuxes the file in order and feeds each stretch's
// decoder its packets, then those of the next stretch its seam needs.
// Packets waiting in the feeds stay within a budget of bytes, except where
// a decoder waits for the reader, which then reads on.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

extern "C" {
#include <libavcodec/packet.h>
}

namespace decode_module {

// The bytes of packets waiting in every feed of one file, and how many
// decoders wait for the reader. Each waiter has a condition of its own, so
// that a packet wakes only the decoder it is for: the reader hands over a
// packet at a time, to decoders on every CPU.
struct FeedBudget {
    static constexpr int64_t kMostBytes = int64_t{64} << 20;

    std::mutex mutex;
    std::condition_variable room;  // the reader's, waiting while the feeds are full
    std::condition_variable changed;  // the stretches', as the reader finds them
    int64_t bytes = 0;
    int waiting = 0;  // decoders waiting for the reader
    int watching = 0;  // threads waiting on changed
    bool readerWaits = false;  // the reader waits for room
    bool stopping = false;

    // Under the lock.
    void WakeReader()
    {
        if (readerWaits)
            room.notify_one();
    }

    template <typename Ready>
    void Watch(std::unique_lock<std::mutex>& lock, Ready ready)
    {
        ++watching;
        changed.wait(lock, ready);
        --watching;
    }
};

class PacketFeed {
public:
    explicit PacketFeed(FeedBudget& budget) : budget_(budget) {}
    ~PacketFeed();
    PacketFeed(const PacketFeed&) = delete;
    PacketFeed& operator=(const PacketFeed&) = delete;

    // The reader's: a packet (a new reference to it), the stretch's own or
    // one past its end; the stretch's count of frames, once known; and the
    // end, error < 0 where the file could not be read on.
    void Push(const AVPacket& packet, bool own);
    void SetOwnFrames(int64_t frames);
    void End(int error = 0);

    enum class Got { Packet, End, Error };
    struct Popped {
        Got got = Got::End;
        bool own = true;
        int error = 0;
        int64_t ownFrames = INT64_MAX;  // the stretch's own, as far as known
    };

    // The decoder's: the next packet, moved into packet, waiting for the
    // reader where none is there yet.
    Popped Pop(AVPacket* packet);

    // The decoder's: it takes no more; the packets waiting are dropped.
    void Close();

    // Under the budget's lock: a decoder waiting looks at stopping again.
    void Wake() { arrived_.notify_all(); }

private:
    struct Entry {
        AVPacket* packet;
        bool own;
    };

    void DropAll();

    FeedBudget& budget_;
    std::condition_variable arrived_;
    bool decoderWaits_ = false;
    std::deque<Entry> entries_;
    bool ended_ = false;
    bool closed_ = false;
    int error_ = 0;
    int64_t ownFrames_ = INT64_MAX;
};

}  // namespace decode_module

#endif
