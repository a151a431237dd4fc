#ifndef SEQMETER_INPUT_STREAM_SOURCE_H
#define SEQMETER_INPUT_STREAM_SOURCE_H

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/line_reader.h"
#include "format/frame_format.h"
#include "input/frame_source.h"

// A side read in order from standard input or a pipe, such as a decoder's
// output: raw frames of -f's format, or a YUV4MPEG2 stream, told apart by
// the header's magic at its start. Frames are read as they are measured,
// and never past the last one needed.
class StreamSource final : public FrameSource {
public:
    // Opens the stream and reads its YUV4MPEG2 header if it has one. A list
    // may ask for the frame just read once more: with keepLast each frame is
    // kept while the next one is found, which costs one frame of memory.
    static FrameStatus Open(const std::string& name, const std::optional<FrameFormat>& givenFormat, bool keepLast,
                            std::unique_ptr<FrameSource>& source);
    ~StreamSource() override;

    bool HasOwnFormat() const override { return y4m_; }
    // Frames before the one asked for are read and dropped; a frame the
    // stream has passed is refused.
    FrameStatus Locate(int64_t frameNumber, LocatedFrame& frame) override;
    FrameStatus Read(const LocatedFrame& frame, uint8_t* buffer, int64_t count, int64_t offsetInFrame) override;
    FrameStatus ReadCounted(const LocatedFrame& frame, uint8_t* buffer, int64_t count, int64_t offsetInFrame,
                            int64_t& got) override;
    std::optional<FrameRate> OwnFrameRate() const override { return rate_; }

private:
    StreamSource() = default;
    int64_t ReadSome(uint8_t* buffer, int64_t count);
    LineRead ReadStreamLine(std::string& line);
    FrameStatus ReadFrameLine(int64_t frameNumber);
    FrameStatus DropFrame(int64_t frameNumber);

    int file_ = -1;
    std::string name_;     // "-" for standard input
    std::string pending_;  // bytes read to look for the magic, still to be used
    bool y4m_ = false;
    std::optional<FrameRate> rate_;  // the YUV4MPEG2 header's F
    FrameFormat format_;
    int64_t nextFrame_ = 0;  // the frame the stream delivers next
    bool keepLast_ = false;
    std::vector<uint8_t> kept_;
    int64_t keptFrame_ = -1;
    bool readingKept_ = false;  // the located frame is the kept one
};

#endif
