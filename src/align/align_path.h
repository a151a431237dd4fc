#ifndef SEQMETER_ALIGN_ALIGN_PATH_H
#define SEQMETER_ALIGN_ALIGN_PATH_H

#include <cstdint>
#include <vector>

#include "align/align_search.h"

// The map from reconstructed to original frames that costs least, found by
// dynamic programming over every original of each frame's band:
// - a frame's cost is its mean squared error over all samples where the
//   short list measured it, else its reduced distance scaled by the median
//   ratio of the two over the frames' closest matches;
// - the map never goes back, and steps by at most window from one frame to
//   the next; a step of +1 costs nothing, any other (a repeat, or a drop of
//   any number of originals) costs penalty, the median of the frames'
//   closest exact mean squared errors: the typical error of a match. An
//   event must pay for itself by a better match worth a typical frame's
//   error, which coding noise on slow content cannot, and a shift of moving
//   content does within a few frames.
// - among equal costs, +1 steps; frame 0 may show any original of its band.
struct AlignPath {
    std::vector<int64_t> org;  // per reconstructed frame
    double penalty = 0;
};

AlignPath FindAlignPath(const AlignSearch& search, int64_t window);

#endif
