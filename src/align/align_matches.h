#ifndef SEQMETER_ALIGN_ALIGN_MATCHES_H
#define SEQMETER_ALIGN_ALIGN_MATCHES_H

#include <cstdint>
#include <vector>

#include "common/wide_int.h"
#include "format/frame_format.h"

// What the search found for one reconstructed frame: the reduced distance
// to each original it may show (a band of consecutive originals), and the
// exact squared errors of all samples against a short list of them.
struct RecMatches {
    int64_t first = 0;            // the band's first original
    std::vector<double> reduced;  // distances to originals first, first + 1, ...
    std::vector<int64_t> exactOrg;
    std::vector<Uint128> exactSse;
    // Pairs measured later, while the frame was still held, because the
    // path might yet pass through them: for the path's figures only, never
    // a cost, so that they change no choice.
    std::vector<int64_t> laterOrg;
    std::vector<Uint128> laterSse;
};

struct AlignSearch {
    FrameFormat format;
    std::vector<RecMatches> frames;
};

// The exact squared errors of one measured pair, from the short list;
// false where the pair was not measured.
bool ExactSse(const RecMatches& matches, int64_t org, Uint128& sse);

// The same from the short list or the later measurements.
bool MeasuredSse(const RecMatches& matches, int64_t org, Uint128& sse);

#endif
