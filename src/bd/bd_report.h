#ifndef SEQMETER_BD_BD_REPORT_H
#define SEQMETER_BD_BD_REPORT_H

#include <string>

#include "bd/bd_delta.h"

#include <vector>

// -M's word for a method, the JSON's key ("pchip", "akima", ...), and the
// name the text gives it ("piecewise cubic", "Akima", ...).
const char* MethodKey(BdMethod method);
const char* MethodName(BdMethod method);

// The methods -M's words name, in their order.
std::vector<BdMethod> MethodsOf(const std::vector<std::string>& words);

// The lines seqmeter-bd prints: BD-rate by each method in the order given,
// then BD-quality by each (none for AOM), four decimals, and the overlap of
// the curves. metric names the quality (psnr, ssim or msssim); decibels:
// SSIM-like qualities are in decibels.
std::string BdText(const BdDelta& delta, const std::string& metric, const std::vector<BdMethod>& methods,
                   bool decibels);

// The same as a JSON document, null where the text says n/a.
std::string BdJson(const BdDelta& delta, const std::vector<BdMethod>& methods);

#endif
