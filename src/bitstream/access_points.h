#ifndef SEQMETER_BITSTREAM_ACCESS_POINTS_H
#define SEQMETER_BITSTREAM_ACCESS_POINTS_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// Where a video stream can be decoded from the middle: the packets from
// which a fresh decoder gives exactly the frames that one decoder running
// from the stream's start gives from there on, read from the bitstream
// itself, never from a container's flags or index, which damage corrupts.
enum class Bitstream { H264, Hevc, Av1, Vp9, Other };

// What the scan tells of one packet, in decoding order.
struct PacketPlace {
    bool startsFresh = false;
    bool picture = false;  // holds a picture, which the decoder will output
    // The parameter sets sent in band before the packet, which a fresh
    // decoder must be given first: an index into ScannedStream::inBandSets,
    // -1 for none.
    int inBandSets = -1;
};

struct ScannedStream {
    std::vector<PacketPlace> packets;
    // Each distinct run of parameter sets, as the packets frame them.
    std::vector<std::vector<uint8_t>> inBandSets;
};

class AccessPointScan {
public:
    // extradata: the container's codec configuration (avcC, hvcC, av1C, or
    // parameter sets with start codes), which every decoder is given.
    AccessPointScan(Bitstream bitstream, const uint8_t* extradata, size_t extradataSize);
    ~AccessPointScan();
    AccessPointScan(const AccessPointScan&) = delete;
    AccessPointScan& operator=(const AccessPointScan&) = delete;

    // The stream's packets, one after another in decoding order.
    void Add(const uint8_t* data, size_t size);

    // The packets added so far whose place is known for good: all but a
    // CRA still waiting to learn what follows it, and those after it.
    size_t Settled() const;
    const ScannedStream& Scanned() const { return scanned_; }

    ScannedStream Finish();

    struct Codec;

private:
    std::unique_ptr<Codec> codec_;
    ScannedStream scanned_;
};

#endif
