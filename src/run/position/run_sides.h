#ifndef SEQMETER_RUN_POSITION_RUN_SIDES_H
#define SEQMETER_RUN_POSITION_RUN_SIDES_H

#include <memory>
#include <optional>

#include "common/settings.h"
#include "decode/scaled_source.h"
#include "format/frame_format.h"
#include "format/name_pattern.h"
#include "input/frame_source.h"
#include "output/report.h"

// The two sides of a run and whether their frames are split into planes:
// with -f or a YUV4MPEG2 side, frames are planes; otherwise every byte of a
// frame file is one sample and each position prints one value, as the tool
// always has.
struct RunSides {
    std::unique_ptr<FrameSource> org;
    std::unique_ptr<FrameSource> rec;
    bool formatted = false;
    // The list names the original's frames, so the original has no end of
    // its own: a frame missing there is an error even in a run to the last
    // frame.
    bool orgListed = false;
    // Read in order as they come: a pipe, a FIFO, standard input, or an
    // encoded file, decoded.
    bool orgIsStream = false;
    bool recIsStream = false;
    // Decoded from an encoded file: its frames come at the decoder's pace.
    bool orgIsDecoded = false;
    bool recIsDecoded = false;
    // How PSNR's peak follows the frames' depth (-p).
    PeakRule peakRule = PeakRule::Max;
    // Where the reconstruction is scaled to the original's size (-Z); the
    // sources a schedule opens of its own scale to it too.
    std::shared_ptr<ScaleTarget> scale;
};

// Opens the streams and encoded files among the two sides, which reads
// their headers, and makes the sources of the others, which open their
// files when asked for a frame. A raw reconstruction takes -g's size
// where given; with -Z it is scaled to the original's size, which the
// original's first frame tells (or -f). An encoded file's decoder runs on
// decoderThreads frame threads (-D; one, which stops at all the damage it reports,
// by default). Ends the run with the message of the first side that fails.
RunSides OpenRunSides(const RunSettings& settings, const NamePattern& orgPattern, const NamePattern& recPattern,
                      const std::optional<FrameFormat>& givenFormat, int decoderThreads);

// What the report tells of the sides that are encoded files, once the run
// is done with them. An encoded side's frame rate is frameRate (-F's) where
// given, else its container's, else the other side's YUV4MPEG2 header's.
std::vector<EncodedSide> EncodedSidesOf(RunSides& sides, const std::optional<FrameRate>& frameRate);

#endif
