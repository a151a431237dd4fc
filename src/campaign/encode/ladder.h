#ifndef SEQMETER_CAMPAIGN_ENCODE_LADDER_H
#define SEQMETER_CAMPAIGN_ENCODE_LADDER_H

#include <cstdint>
#include <string>
#include <vector>

#include "format/frame_format.h"

// A step of encode's ladder (-L): a ratio of each sequence's size
// ("1.5"), or a size ("1280x720").
struct LadderStep {
    std::string text;  // as -L writes it
    double ratio = 0;  // where a ratio
    int64_t width = 0;  // where a size
    int64_t height = 0;
};

// Reads -L: steps split at commas, each a ratio of at least 1 or
// WIDTHxHEIGHT. Ends the run where one is neither.
std::vector<LadderStep> CheckedLadder(const std::string& text);

// One rung of a sequence's ladder: its size, "WxH".
struct RungSize {
    int64_t width = 0;
    int64_t height = 0;
    std::string name;
    bool rounded = false;  // rounded down from the step's own size
};

// The rungs of a sequence of this format: each step's size, rounded down
// to the chroma subsampling's multiple (4:2:0 frames of even sizes, 4:2:2
// of even widths), so that every plane scales by the same ratio. Empty
// with why where a rung rounds to nothing, is larger than the sequence,
// or repeats another's size.
std::vector<RungSize> RungsOf(const std::vector<LadderStep>& ladder, const FrameFormat& format, std::string& why);

#endif
