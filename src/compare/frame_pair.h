#ifndef SEQMETER_COMPARE_FRAME_PAIR_H
#define SEQMETER_COMPARE_FRAME_PAIR_H

#include <cstdint>
#include <string>

// The two frame buffers of a run, reused from one position to the next.
struct FrameBuffers {
    uint8_t* org = nullptr;
    uint8_t* rec = nullptr;
    int64_t capacity = 0;
};

// Opens the two frame files, checks that their lengths agree, reads them and
// returns the PSNR of the pair. Every failure ends the run with a message that
// names the file concerned.
double MeasureFramePair(const std::string& orgName, const std::string& recName, FrameBuffers& buffers);

void ReleaseFrameBuffers(FrameBuffers& buffers);

#endif
