#ifndef SEQMETER_TESTS_BITSTREAM_SPS_REWRITE_H
#define SEQMETER_TESTS_BITSTREAM_SPS_REWRITE_H

#include <cstdint>
#include <vector>

// Test material: H.264 access units (Annex B) whose every SPS, as x264
// writes it (no scaling matrices), has lost its VUI, so that the stream no
// longer signals its reordering depth.
std::vector<std::vector<uint8_t>> WithoutVui(const std::vector<std::vector<uint8_t>>& packets);

#endif
