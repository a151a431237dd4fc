#ifndef SEQMETER_CAMPAIGN_MEASURE_MEMORY_FRAME_H
#define SEQMETER_CAMPAIGN_MEASURE_MEMORY_FRAME_H

#include <cstdint>
#include <vector>

#include "input/frame_source.h"

// One frame of a side read whole into memory, so that many measuring
// threads can read it at once, each against a reconstruction of its own:
// the original of a campaign's sequence, read once for all its encodes.
// Only the held frame is found; reading it changes nothing.
class MemoryFrame final : public FrameSource {
public:
    // Reads the located frame of source and releases it there.
    FrameStatus Hold(FrameSource& source, LocatedFrame& frame);

    bool HasOwnFormat() const override { return true; }
    FrameStatus Locate(int64_t frameNumber, LocatedFrame& frame) override;
    FrameStatus Read(const LocatedFrame& frame, uint8_t* buffer, int64_t count, int64_t offsetInFrame) override;
    // The frame rate of the source's own header.
    std::optional<FrameRate> OwnFrameRate() const override { return rate_; }

private:
    LocatedFrame frame_;
    std::vector<uint8_t> bytes_;
    std::optional<FrameRate> rate_;
};

// A side that reads a MemoryFrame held elsewhere, so that each encode's
// run has the one original frame as its own side.
class MemoryFrameView final : public FrameSource {
public:
    explicit MemoryFrameView(MemoryFrame& frame) : frame_(frame) {}

    bool HasOwnFormat() const override { return true; }
    FrameStatus Locate(int64_t frameNumber, LocatedFrame& frame) override { return frame_.Locate(frameNumber, frame); }
    FrameStatus Read(const LocatedFrame& frame, uint8_t* buffer, int64_t count, int64_t offsetInFrame) override
    {
        return frame_.Read(frame, buffer, count, offsetInFrame);
    }
    std::optional<FrameRate> OwnFrameRate() const override { return frame_.OwnFrameRate(); }

private:
    MemoryFrame& frame_;
};

#endif
