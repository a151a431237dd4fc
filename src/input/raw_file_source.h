#ifndef SEQMETER_INPUT_RAW_FILE_SOURCE_H
#define SEQMETER_INPUT_RAW_FILE_SOURCE_H

#include <cstdint>
#include <string>

#include "format/frame_format.h"
#include "input/frame_source.h"

// A file holding a whole sequence of raw frames of one format, back to back:
// frame k lies at k times the frame length. Opened at the first frame asked for.
class RawFileSource final : public FrameSource {
public:
    RawFileSource(std::string name, const FrameFormat& format);
    ~RawFileSource() override;

    bool HasOwnFormat() const override { return false; }
    FrameStatus Locate(int64_t frameNumber, LocatedFrame& frame) override;
    FrameStatus Read(const LocatedFrame& frame, uint8_t* buffer, int64_t count, int64_t offsetInFrame) override;
    std::optional<int64_t> FramesAfter(int64_t frameNumber) override;

private:
    FrameStatus Open();

    std::string name_;
    FrameFormat format_;
    int file_ = -1;
    int64_t length_ = 0;
};

#endif
