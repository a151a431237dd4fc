#ifndef SEQMETER_ALIGN_ALIGN_PATH_H
#define SEQMETER_ALIGN_ALIGN_PATH_H

#include <cstdint>
#include <vector>

#include "align/align_search.h"

// The map from reconstructed to original frames that costs least, found by
// dynamic programming over every original of each frame's band, in
// decibels:
// - a frame costs 10 log10 of the mean squared error of its match (floored
//   as the PSNR floors it), over all samples where the short list measured
//   it, else of its reduced distance scaled by the median ratio of the two
//   over the frames' closest matches;
// - the map never goes back, and steps by at most window from one frame to
//   the next; a step of +1 costs nothing, any other (a repeat, or a drop of
//   any number of originals) costs penalty decibels. A wrong match in a
//   frame-rate conversion costs 10 to 18 dB a frame, the encoder's leaning
//   towards the previous original under 0.5 dB: one fixed penalty between
//   them separates the two whatever the content's motion and quality, and
//   lets two events a few frames apart each pay for itself;
// - among equal costs, +1 steps; frame 0 may show any original of its band.
struct AlignPath {
    std::vector<int64_t> org;  // per reconstructed frame
    double penalty = 0;
};

AlignPath FindAlignPath(const AlignSearch& search, int64_t window, double penalty);

#endif
