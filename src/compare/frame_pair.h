#ifndef SEQMETER_COMPARE_FRAME_PAIR_H
#define SEQMETER_COMPARE_FRAME_PAIR_H

#include <cstdint>
#include <string>

// Frames are read and measured in blocks of this many bytes, one block of the
// original and then the same range of the reconstruction, so that the kernel
// finds both in the core's own cache, and memory does not grow with frames.
constexpr int64_t kBlockBytes = 256 * 1024;

// The two block buffers of a run, allocated once before the first position.
struct BlockBuffers {
    uint8_t* org = nullptr;
    uint8_t* rec = nullptr;
};

// Ends the run with "Malloc error!" when the buffers cannot be had.
BlockBuffers AllocateBlockBuffers();
void ReleaseBlockBuffers(BlockBuffers& buffers);

// Opens the two frame files, checks that their lengths agree, reads and
// measures them block by block and returns the PSNR of the pair. Every
// failure ends the run with a message that names the file concerned.
double MeasureFramePair(const std::string& orgName, const std::string& recName, const BlockBuffers& buffers);

#endif
