#ifndef SEQMETER_INPUT_FRAME_FILE_SOURCE_H
#define SEQMETER_INPUT_FRAME_FILE_SOURCE_H

#include <cstdint>
#include <optional>

#include "format/frame_format.h"
#include "format/name_pattern.h"
#include "input/frame_source.h"

// How the files of a frame-file side hold their frame.
enum class FrameFileKind {
    Bytes,  // no format: every byte is one 8-bit sample, and the file is the frame
    Raw,    // exactly one frame of -f's format
    Y4m,    // a YUV4MPEG2 header and one frame
};

// One file per frame, named by a pattern. Each frame's file is opened when
// the frame is located and closed when it is released, so that any number
// of frames can be in flight at once.
class FrameFileSource final : public FrameSource {
public:
    FrameFileSource(const NamePattern& pattern, FrameFileKind kind, std::optional<FrameFormat> givenFormat);

    bool HasOwnFormat() const override { return kind_ == FrameFileKind::Y4m; }
    FrameStatus Locate(int64_t frameNumber, LocatedFrame& frame) override;
    FrameStatus Read(const LocatedFrame& frame, uint8_t* buffer, int64_t count, int64_t offsetInFrame) override;
    FrameStatus Release(LocatedFrame& frame) override;
    void ReadAhead(int64_t frameNumber, int64_t maxBytes) override;

private:
    FrameStatus ReadFormat(LocatedFrame& frame, int64_t length) const;

    NamePattern pattern_;
    FrameFileKind kind_;
    std::optional<FrameFormat> givenFormat_;
    // The format of the first YUV4MPEG2 frame file: every later one must match.
    std::optional<FrameFormat> firstFormat_;
};

#endif
