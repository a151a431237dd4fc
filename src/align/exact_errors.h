#ifndef SEQMETER_ALIGN_EXACT_ERRORS_H
#define SEQMETER_ALIGN_EXACT_ERRORS_H

#include <cstdint>
#include <vector>

#include "common/wide_int.h"
#include "common/worker_pool.h"
#include "input/frame_source.h"

// A reconstructed frame to measure: in memory (a stream's, held), or
// located in its file and read as it is measured.
struct RecFrame {
    const uint8_t* bytes = nullptr;
    FrameSource* source = nullptr;
    LocatedFrame* located = nullptr;
};

// Measures a reconstructed frame exactly against a few originals at once.
// The frames are read and measured in slices shared among the pool's
// threads, each slice of the reconstruction fetched once and measured
// against every original while it is in the thread's own cache, each
// original's slice read from its file just before it is measured: no
// frame is held whole, and a frame's answer never depends on the threads.
class ExactErrors {
public:
    ExactErrors(FrameSource& originals, WorkerPool& pool);

    // The squared errors of all samples of rec against each of originals, in
    // their order. A located reconstruction is released here. Where a frame
    // cannot be read, the answer is that of reading them one by one, the
    // reconstruction first: the first frame that fails.
    FrameStatus Measure(const FrameFormat& format, const RecFrame& rec, const std::vector<int64_t>& originals,
                        std::vector<Uint128>& sse);

private:
    FrameSource& source_;
    WorkerPool& pool_;
    // Kept from call to call for their memory: per thread, a slice of the
    // reconstruction and one of an original; per call, the originals
    // located, and per frame and slice what its read found.
    std::vector<std::vector<uint8_t>> recSlice_;
    std::vector<std::vector<uint8_t>> orgSlice_;
    std::vector<LocatedFrame> located_;
    std::vector<FrameStatus> status_;
    std::vector<uint8_t> abovePeak_;
    std::vector<Uint128> sse_;
};

#endif
