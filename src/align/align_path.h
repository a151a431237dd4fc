#ifndef SEQMETER_ALIGN_ALIGN_PATH_H
#define SEQMETER_ALIGN_ALIGN_PATH_H

#include <cstdint>
#include <queue>
#include <vector>

#include "align/align_matches.h"

// The map from reconstructed to original frames that costs least, found by
// dynamic programming over every original of each frame's band, in
// decibels:
// - a frame costs 10 log10 of the mean squared error of its match (floored
//   as the PSNR floors it), over all samples where the short list measured
//   it, else of its reduced distance scaled by the median ratio of the two
//   over the closest matches of the frames so far;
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

// The median of a growing list of values, at any time: two heaps.
class RunningMedian {
public:
    void Add(double value);
    bool Empty() const { return low_.empty(); }
    double Median() const;

private:
    std::priority_queue<double> low_;                                          // the lower half, the largest on top
    std::priority_queue<double, std::vector<double>, std::greater<double>> high_;  // the upper half
};

// The path found frame by frame as the search goes, so that the search can
// ask, while it still holds a frame, which originals the path may yet show
// there, and measure those pairs before the frame is gone.
class AlignPathBuilder {
public:
    AlignPathBuilder(int64_t window, double penalty);

    // Before the first frame: the frames' format, known from the first.
    void Begin(const FrameFormat& format);

    // The next reconstructed frame's matches.
    void Add(const RecMatches& matches);

    // The originals frame r may show on the cheapest path through every
    // frame to come: those of its band that some way to a frame added last
    // passes through. The path's original is always among them.
    std::vector<int64_t> StillPossible(int64_t r) const;

    int64_t Frames() const { return static_cast<int64_t>(firsts_.size()); }

    AlignPath Finish() const;

private:
    double samples_ = 1;
    int64_t window_;
    double penalty_;
    RunningMedian ratios_;
    std::vector<int64_t> firsts_;              // each frame's band start
    std::vector<std::vector<double>> total_;   // the cheapest way to each band original
    std::vector<std::vector<int64_t>> from_;   // where it came from in the frame before; -1: no way
};

#endif
