#ifndef SEQMETER_ALIGN_ALIGN_SEARCH_H
#define SEQMETER_ALIGN_ALIGN_SEARCH_H

#include <cstdint>
#include <vector>

#include "align/align_matches.h"
#include "align/align_path.h"
#include "input/frame_source.h"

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

// From 2 threads on, the reconstruction and the originals' reduced copies
// are read on two threads of their own, ahead of the search, and each
// frame's reduced distances and exact errors are shared among threads
// threads; the answers are the same at every count.
// Each frame goes to path as it is found. With once (a reconstruction that
// is a stream, read once), the frame is held until path has seen lag more
// frames (kDecisionLag, at most the window) and is then measured against
// every original the path may still show there, so that the path's figures
// never need it read again. A file is read again instead (MeasurePair):
// where many ways stay open, as in a still scene, that is much cheaper.
constexpr int64_t kDecisionLag = 8;
FrameStatus SearchMatches(const AlignSources& sources, int64_t window, int threads, bool once, AlignSearch& search,
                          AlignPathBuilder& path);

// Measures one more pair exactly, for a path through a frame of a file the
// short list did not hold.
FrameStatus MeasurePair(FrameSource& org, FrameSource& rec, int64_t orgFrame, int64_t recFrame,
                        const FrameFormat& format, Uint128& sse);


#endif
