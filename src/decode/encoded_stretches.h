#ifndef SEQMETER_DECODE_ENCODED_STRETCHES_H
#define SEQMETER_DECODE_ENCODED_STRETCHES_H

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "input/frame_source.h"

// An encoded file split at the places where its bitstream lets a fresh
// one-thread decoder start (see bitstream/access_points.h): each stretch
// can be decoded on its own, at once with the others, and gives the frames
// one decoder running through the whole file gives there. Frame numbers
// are the file's own, as its packets foretell them: a stretch that gives
// another count (damage, a decoder that drops a frame) or fails shifts
// every later one, which the caller must then decode in order instead.
//
// Damage can make one decoder's frames past a place to start differ from
// a fresh decoder's there (a damaged picture kept as a reference past an
// intra picture) without any decoder telling it: so each stretch but the
// last is decoded on past its end, and its frames there must equal the
// first of the next stretch's fresh decoder. Damage no decoder tells and
// that shows only past that seam can still differ.
struct EncodedStretch {
    int64_t firstFrame = 0;
    int64_t frames = 0;  // foretold by its packets
};

class EncodedStretches {
public:
    virtual ~EncodedStretches() = default;

    // The stretches are found as the file is read, once, by a reader of
    // their own: each question waits until the reader can answer it.

    // Whether the file has a second stretch, as found before the packets
    // read ahead of any decoder fill their budget: where it has not, the
    // file is best decoded whole.
    virtual bool Splits() = 0;

    // Whether the file has a stretch index.
    virtual bool Has(size_t index) = 0;

    // The first frame of stretch index, which the file has.
    virtual int64_t FirstFrame(size_t index) = 0;

    // Whether stretch index foretells at least count frames; last: it is
    // the file's last, whose decoder is read to its end.
    struct Extent {
        bool holds = false;
        bool last = false;
    };
    virtual Extent Holds(size_t index, int64_t count) = 0;

    // Stretch index as the reader cut it, once it has: its count of frames.
    virtual EncodedStretch Cut(size_t index) = 0;

    // The reader stops: no stretch after those found is needed.
    virtual void StopReading() = 0;

    // The frames a stretch's source gives past its own, for its seam with
    // the next (fewer where the file ends first).
    virtual int64_t SeamFrames() const = 0;

    // Whether stretch index's first frames equal those the source of the
    // stretch before it gave past its own: both opened, read and closed.
    virtual bool SeamHolds(size_t index) const = 0;

    // The same, asked as soon as stretch index's source has given its first
    // SeamFrames frames (or all it has), that of the stretch before it closed.
    virtual bool HeadHolds(size_t index) const = 0;

    // A side reading the stretch's frames in order, from its first frame
    // (numbered as in the whole file) to its last, then those of its seam,
    // then none. Each stretch is opened once, after Has; any thread may
    // open and read one.
    virtual FrameStatus Open(size_t index, std::unique_ptr<FrameSource>& source) = 0;

    // What the whole file tells, once every stretch opened was read and
    // closed: the run read frames firstRead to lastRead, and moreAfterLast
    // says whether the last one's stretch had another after it. None where
    // the stretches cannot tell what one decoder would (a stretch not read
    // to its end, or whose count was not foretold).
    virtual std::optional<DecodedFacts> Decoded(int64_t firstRead, int64_t lastRead, bool moreAfterLast) = 0;
};

// Opens the file and starts its reader; a file that has no place to split
// at, or that cannot be scanned, is one stretch. In a build without
// decoding, every encoded file is refused, with the command that decodes it.
FrameStatus OpenEncodedStretches(const std::string& name, std::unique_ptr<EncodedStretches>& stretches);

#endif
