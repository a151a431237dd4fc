#ifndef SEQMETER_COMPARE_FRAME_PAIR_H
#define SEQMETER_COMPARE_FRAME_PAIR_H

#include <cstdint>
#include <string>

#include "common/wide_int.h"
#include "compare/frame_format.h"
#include "compare/frame_source.h"

// Frames are read and measured in blocks of this many bytes, one block of the
// original and then the same range of the reconstruction, so that the kernel
// finds both in the core's own cache, and memory does not grow with frames.
constexpr int64_t kBlockBytes = 256 * 1024;

// What each buffer holds: a read block, or SSIM's bands of four rows of a
// plane up to the widest it measures (4 rows of 65536 16-bit samples). Pages
// that no read reaches cost no memory.
constexpr int64_t kBufferBytes = 2 * kBlockBytes;

// The two block buffers of a run, allocated once before the first position.
struct BlockBuffers {
    uint8_t* org = nullptr;
    uint8_t* rec = nullptr;
};

// Ends the run with "Malloc error!" when the buffers cannot be had.
BlockBuffers AllocateBlockBuffers();
void ReleaseBlockBuffers(BlockBuffers& buffers);

constexpr int kMaxColumns = kMaxPlanes + 1;

// What one position measured, column by column of its value line: the
// samples, their exact sum of squared errors, and the PSNR printed.
struct FrameResult {
    int columnCount = 0;
    int64_t samples[kMaxColumns] = {};
    Uint128 sse[kMaxColumns] = {};
    double psnr[kMaxColumns] = {};
    double ssim[kMaxColumns] = {};  // where SSIM was measured
    // Time spent in reads: far longer than a copy from the page cache means
    // the frames come from a disk.
    int64_t readNanoseconds = 0;
};

// Opens the two frame files, checks that their lengths agree, reads and
// measures them block by block, every byte an 8-bit sample, and returns
// the one column of the pair. Every failure ends the run with a message
// that names the file concerned.
FrameResult MeasureFramePair(const std::string& orgName, const std::string& recName, const BlockBuffers& buffers);

// The exact sum of squared errors of each plane of one frame pair.
struct PlaneSse {
    Uint128 planes[kMaxPlanes] = {};
};

// Reads the two located frames, which share one format, block by block, each
// block split where a plane ends, and sums every plane's squared errors.
PlaneSse MeasureLocatedPair(const FrameLocation& org, const FrameLocation& rec, const BlockBuffers& buffers,
                            int64_t& readNanoseconds);

// The sum of squared errors of count bytes of samples of this format.
uint64_t SseOfBytes(const FrameFormat& format, const uint8_t* org, const uint8_t* rec, int64_t count);

// The value line's columns for a frame of this format: each plane and then
// all samples (Y U V all), or the one plane of a gray frame. ssim, when not
// null, holds each plane's SSIM; all is their mean weighted by samples.
FrameResult ResultOfPlanes(const FrameFormat& format, const PlaneSse& sse, const double* ssim = nullptr);

// The steady clock in nanoseconds, for timing reads.
int64_t NowNanoseconds();

#endif
