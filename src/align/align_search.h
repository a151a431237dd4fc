#ifndef SEQMETER_ALIGN_ALIGN_SEARCH_H
#define SEQMETER_ALIGN_ALIGN_SEARCH_H

#include <cstdint>
#include <vector>

#include "common/wide_int.h"
#include "format/frame_format.h"
#include "input/frame_source.h"

// What the search found for one reconstructed frame: the reduced distance
// to each original it may show (a band of consecutive originals), and the
// exact squared errors of all samples against a short list of them.
struct RecMatches {
    int64_t first = 0;            // the band's first original
    std::vector<double> reduced;  // distances to originals first, first + 1, ...
    std::vector<int64_t> exactOrg;
    std::vector<Uint128> exactSse;
};

struct AlignSearch {
    FrameFormat format;
    std::vector<RecMatches> frames;
};

// How many originals the short list holds besides those around the one
// after the previous frame's closest.
constexpr int kReducedCandidates = 2;

// Reads the reconstruction once, frame by frame, and the originals once in
// order, as far as the bands reach. Reconstructed frame 0 may show any of
// the first window + 1 originals; frame r any original from the least of
// frame r - 1's short list to window past its greatest. The short list is
// the kReducedCandidates closest of the band on the reduced luma, and the
// original after frame r - 1's closest by the exact errors with its two
// neighbours.
// The sources the search reads: the original twice over (in order for the
// reduced copies, at random for the exact errors), so that two threads can
// read it at once, and the reconstruction.
struct AlignSources {
    FrameSource& orgReduced;
    FrameSource& orgWhole;
    FrameSource& rec;
};

// threaded: the reconstruction and the originals' reduced copies are read
// on two threads of their own, ahead of the search; the answers are the
// same either way.
FrameStatus SearchMatches(const AlignSources& sources, int64_t window, bool threaded, AlignSearch& search);

// The exact squared errors of one measured pair; false where the pair was
// not measured.
bool ExactSse(const RecMatches& matches, int64_t org, Uint128& sse);

// Measures one more pair exactly (for a path through a frame the short list
// did not hold).
FrameStatus MeasurePair(FrameSource& org, FrameSource& rec, int64_t orgFrame, int64_t recFrame,
                        const FrameFormat& format, Uint128& sse);

#endif
