#ifndef SEQMETER_BD_BD_REPORT_H
#define SEQMETER_BD_BD_REPORT_H

#include <string>

#include "bd/bd_delta.h"

// The lines seqmeter-bd prints: BD-rate and BD-quality by both fits, four
// decimals, and the overlap of the curves. metric names the quality
// (psnr, ssim or msssim).
std::string BdText(const BdDelta& delta, const std::string& metric);

// The same as a JSON document, null where the text says n/a.
std::string BdJson(const BdDelta& delta);

#endif
