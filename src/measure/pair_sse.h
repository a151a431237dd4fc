#ifndef SEQMETER_MEASURE_PAIR_SSE_H
#define SEQMETER_MEASURE_PAIR_SSE_H

#include <cstdint>

#include "format/frame_format.h"
#include "input/frame_source.h"
#include "measure/frame_result.h"

// Frames are read and measured in blocks of this many bytes, one block of the
// original and then the same range of the reconstruction, so that the kernel
// finds both in the core's own cache, and memory does not grow with frames.
constexpr int64_t kBlockBytes = 256 * 1024;

// What each buffer holds: a read block, or SSIM's bands of four rows of a
// plane up to the widest it measures (4 rows of 65536 16-bit samples). Pages
// that no read reaches cost no memory.
constexpr int64_t kBufferBytes = 2 * kBlockBytes;

// The two block buffers of one measuring thread, allocated once.
struct BlockBuffers {
    uint8_t* org = nullptr;
    uint8_t* rec = nullptr;
};

// False when the buffers cannot be had.
bool AllocateBlockBuffers(BlockBuffers& buffers);
void ReleaseBlockBuffers(BlockBuffers& buffers);

// The two located frames of one position, which share one format, and the
// sources that read them.
struct FramePair {
    FrameSource& orgSource;
    const LocatedFrame& org;
    FrameSource& recSource;
    const LocatedFrame& rec;
    bool orgMustExist = false;  // the original's end (a stream's) is an error, not the end of the run
};

// Reads count bytes of both frames, offset bytes into them, into the
// buffers: the original first, as every block of a run.
FrameStatus ReadPairBytes(const FramePair& pair, const BlockBuffers& buffers, int64_t offset, int64_t count,
                          int64_t& readNanoseconds);

// Reads the pair block by block, each block split where a plane ends, and
// sums every plane's squared errors: the one block loop of every container.
FrameStatus MeasurePairSse(const FramePair& pair, const BlockBuffers& buffers, PlaneSse& sse,
                           int64_t& readNanoseconds);

// count bytes of the pair's samples in the block buffers, and where the
// block read goes on: restOfBlock bytes after them in the buffer, then the
// frame from blockEnd on.
struct SamplePiece {
    const uint8_t* org;
    const uint8_t* rec;
    int64_t count;
    int64_t restOfBlock;
    int64_t blockEnd;
};

// Adds the squared errors of the piece's samples to sse. Fails where a
// sample of a depth below 16 bits is above the depth's peak, naming the
// original where any of its frame's samples is above it, else the
// reconstruction. The buffers serve the original's second look.
FrameStatus AddSseOfBytes(const FramePair& pair, const BlockBuffers& buffers, const SamplePiece& piece, Uint128& sse);

// True where bytes of samples of a depth below 16 bits hold one above the
// depth's peak: the frame is not of the depth its format says.
bool HoldsSampleAbovePeak(const FrameFormat& format, const uint8_t* samples, int64_t bytes);

// The steady clock in nanoseconds, for timing reads.
int64_t NowNanoseconds();

#endif
