#ifndef SEQMETER_INPUT_Y4M_FILE_SOURCE_H
#define SEQMETER_INPUT_Y4M_FILE_SOURCE_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "format/frame_format.h"
#include "input/frame_source.h"

// Where the frames of an open YUV4MPEG2 file lie.
struct Y4mLayout {
    FrameFormat format;
    std::optional<FrameRate> rate;  // the header's F
    int64_t firstFrame = 0;  // offset of the first FRAME line, just past the header
    // While FRAME lines carry no parameters, frame k is found by arithmetic:
    // its line starts at firstFrame + k * (6 + frameBytes). That holds only
    // once every line before it is known to be plain, so the markers are
    // checked in order, 6 bytes each: frames below plainChecked have them.
    bool allPlain = true;
    int64_t plainChecked = 0;
    // Once a FRAME line with parameters is met, the file is walked line by
    // line instead, and the offset of each frame's samples kept here: 8
    // bytes a frame.
    std::vector<int64_t> frameSamples;
};

// Reads and checks the header of an open file.
FrameStatus ReadY4mLayout(int file, const std::string& name, Y4mLayout& layout);

// Finds the offset of the first sample of frame frameNumber (0 for the
// first), reading only the markers of the frames before it where their
// FRAME lines are plain. No frame unless it is wholly in the file's length
// bytes.
FrameStatus LocateY4mFrame(Y4mLayout& layout, int file, int64_t length, int64_t frameNumber, const std::string& name,
                           int64_t& samplesOffset);

// A file holding a whole YUV4MPEG2 sequence, opened at the first frame asked for.
class Y4mFileSource final : public FrameSource {
public:
    Y4mFileSource(std::string name, std::optional<FrameFormat> givenFormat);
    ~Y4mFileSource() override;

    bool HasOwnFormat() const override { return true; }
    FrameStatus Locate(int64_t frameNumber, LocatedFrame& frame) override;
    FrameStatus Read(const LocatedFrame& frame, uint8_t* buffer, int64_t count, int64_t offsetInFrame) override;
    FrameStatus CheckWhatFollows(const LocatedFrame& last) override;
    // Walks the markers after frame k to the end: none where one is damaged
    // or the last frame is cut short.
    std::optional<int64_t> FramesAfter(int64_t frameNumber) override;
    std::optional<FrameRate> OwnFrameRate() const override { return layout_.rate; }

private:
    FrameStatus Open();

    std::string name_;
    std::optional<FrameFormat> givenFormat_;
    int file_ = -1;
    int64_t length_ = 0;
    Y4mLayout layout_;
};

#endif
