#ifndef SEQMETER_CAMPAIGN_PAGE_PAGE_FRAMES_H
#define SEQMETER_CAMPAIGN_PAGE_PAGE_FRAMES_H

#include <cstdint>
#include <string>
#include <vector>

// The per-frame values a campaign's page draws, read from a report's frame
// lines, quantised to 16 bits and compressed as zlib deflates (the browser's
// DecompressionStream("deflate") inflates them).

// A metric's column the page draws per frame, and its quantum: a value v is
// kept as round(v * scale), within [-32767, 32767]; -32768 where a frame has
// none.
struct FrameColumn {
    std::string metric;
    std::string column;  // empty for a metric of one value (vmaf)
    double scale = 100;
};

// The headline columns of the metrics measured: PSNR Y and all (0.01 dB),
// SSIM Y and MS-SSIM Y (1/30000), VMAF (0.01).
std::vector<FrameColumn> HeadlineFrameColumns(const std::vector<std::string>& metrics);

struct FrameSeries {
    int64_t frames = 0;
    std::string data;  // base64 of the deflated little-endian int16 values, column after column
};

// False where the report cannot be read.
bool ReadFrameSeries(const std::string& report, const std::vector<FrameColumn>& columns, FrameSeries& series);

#endif
