#ifndef SEQMETER_INPUT_FRAME_SOURCE_H
#define SEQMETER_INPUT_FRAME_SOURCE_H

#include <cstdint>
#include <optional>
#include <string>

#include "format/frame_format.h"

// What a source answers when asked for a frame.
enum class FrameAnswer {
    Found,
    NoFrame,  // the source has no such frame: it ends before it, or its file is not there
    Failed,   // the frame is there but cannot be read or is not a whole frame
};

// Sources never end the run themselves: they hand this to the run, which
// prints the message of the first position that failed. Several positions
// may be in flight at once, so a source cannot know whether its failure is
// the one that counts.
struct FrameStatus {
    FrameAnswer answer = FrameAnswer::Found;
    std::string message;  // the error line's text, where not found

    bool Found() const { return answer == FrameAnswer::Found; }
};

// Frames per second, as numerator / denominator.
struct FrameRate {
    int64_t numerator = 0;
    int64_t denominator = 1;
};

// What a side that is an encoded file tells of it once the run is done
// with it: the stream's size and length where the run read it from its
// frame 0 to its last, and the container's own frame rate; where the
// container's timestamps show a variable rate, the time they span.
struct DecodedFacts {
    bool wholeRead = false;
    std::string reason;  // why not, where not wholeRead
    int64_t bytes = 0;   // the video stream's packets, as the demuxer hands them over
    int64_t frames = 0;  // decoded
    std::optional<FrameRate> containerRate;
    // Where the frames' timestamps vary beyond their rounding: frames over
    // the time from the first frame's timestamp to the end of the last
    // frame, and that time.
    std::optional<FrameRate> timestampRate;
    double timestampSeconds = 0;
    bool fullRange = false;  // the frames are full range (JPEG), read as their plain form
};

// One frame of one side, ready to be read.
struct LocatedFrame {
    int64_t frameNumber = 0;
    std::string name;  // the file or stream that holds it, as messages and the report name it
    FrameFormat format;
    // False for a frame file measured without a format: each of its bytes is
    // one 8-bit sample, in one plane as long as the file.
    bool hasFormat = true;
    // Decoded from an encoded file, whose decoder's format a message names;
    // full range where the decoder gave a full-range (JPEG) format, read as
    // its plain form.
    bool decoded = false;
    bool fullRange = false;
    // Where a file-based source finds the samples; a stream has no use for them.
    int file = -1;
    int64_t offset = 0;
};

// The frames of one side of a run: the originals or the reconstructions, in
// whatever container they come. The run asks for "frame k" and never learns
// which container answered.
//
// Locate is called in the order of the run's positions, by one thread. Once
// located, a frame of a file-based source can be read at any offset, by any
// thread, beside other located frames; a stream's frames must be read in
// order, each byte once, and released before the next is located.
class FrameSource {
public:
    virtual ~FrameSource() = default;

    // True when frames carry a format of their own (YUV4MPEG2).
    virtual bool HasOwnFormat() const = 0;

    virtual FrameStatus Locate(int64_t frameNumber, LocatedFrame& frame) = 0;

    // Reads count bytes of the located frame, offsetInFrame bytes into it.
    virtual FrameStatus Read(const LocatedFrame& frame, uint8_t* buffer, int64_t count, int64_t offsetInFrame) = 0;

    // Read, counting in got the bytes that came before a failure: a
    // stream's frame is read into memory this way by the one thread that
    // locates it, so that reading it from memory later can fail where
    // reading the stream would have.
    virtual FrameStatus ReadCounted(const LocatedFrame& frame, uint8_t* buffer, int64_t count, int64_t offsetInFrame,
                                    int64_t& got);

    // Done with the frame: a file of its own is checked to end there and closed.
    virtual FrameStatus Release(LocatedFrame& frame);

    // Called for the frame of the run's last position, once located: a
    // source whose frames are marked checks that its file ends after the
    // frame or holds the next frame's marker there.
    virtual FrameStatus CheckWhatFollows(const LocatedFrame& last);

    // How many frames the source holds after frame k, where it can tell
    // (a sequence file): none for frame files and streams, whose ends are
    // not looked for past the run, and where the file is not whole frames.
    virtual std::optional<int64_t> FramesAfter(int64_t frameNumber);

    // Asks the kernel ahead of time for up to maxBytes of a frame that will
    // be located later. Changes nothing a run prints.
    virtual void ReadAhead(int64_t frameNumber, int64_t maxBytes);

    // The frame rate the side's own header gives (YUV4MPEG2's F), if any.
    virtual std::optional<FrameRate> OwnFrameRate() const;

    // For an encoded file, what it tells once the run is done with it (this
    // may decode one frame more, to learn whether the last was read); none
    // for every other side.
    virtual std::optional<DecodedFacts> Decoded();
};

// What every file-based source does with a file: open it and take its true
// length (the file is closed again where there is none, and file is -1);
// no frame only where the file is not there (ENOENT, ENOTDIR); and
// read a located frame's bytes at its offset.
FrameStatus OpenWithLength(const std::string& name, int& file, int64_t& length);
FrameStatus ReadLocatedBytes(const LocatedFrame& frame, uint8_t* buffer, int64_t count, int64_t offsetInFrame);

#endif
