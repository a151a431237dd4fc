#ifndef SEQMETER_RUN_SCHEDULES_HELD_FRAME_H
#define SEQMETER_RUN_SCHEDULES_HELD_FRAME_H

#include <cstdint>
#include <vector>

#include "input/frame_source.h"

// A stream's frame read whole by the thread that reads the stream in
// order, so that another thread can measure it while the stream reads on.
// Read answers from memory as the stream itself would have: the bytes that
// came are there, and a read past them fails with the stream's failure, at
// the same read as it would have failed on the stream.
class HeldFrame final : public FrameSource {
public:
    // Reads the located frame of stream into memory as its bytes come,
    // keeps the memory for the next frame held, and releases the frame on
    // the stream; false where the memory cannot be had.
    bool Hold(FrameSource& stream, const LocatedFrame& frame);

    // True when the whole frame came: the stream can go on to the next.
    bool Complete() const { return failure_.Found(); }

    // The bytes that came, in the frame's layout.
    const uint8_t* Bytes() const { return bytes_.data(); }

    bool HasOwnFormat() const override { return hasOwnFormat_; }
    FrameStatus Locate(int64_t frameNumber, LocatedFrame& frame) override;
    FrameStatus Read(const LocatedFrame& frame, uint8_t* buffer, int64_t count, int64_t offsetInFrame) override;
    // What releasing the frame on the stream answered.
    FrameStatus Release(LocatedFrame& frame) override;

private:
    // Room for needed bytes of a frame of frameBytes; throws std::bad_alloc.
    void Reserve(int64_t needed, int64_t frameBytes);

    std::vector<uint8_t> bytes_;
    int64_t got_ = 0;
    FrameStatus failure_;
    FrameStatus released_;
    bool hasOwnFormat_ = false;
};

#endif
