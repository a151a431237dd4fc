#ifndef SEQMETER_CLI_QUALITY_WORDS_H
#define SEQMETER_CLI_QUALITY_WORDS_H

#include <string>

#include "common/plane_weights.h"

// The words that choose which figure of a report is a point's quality,
// checked alike by seqmeter-bd and the campaign's table: each ends the run
// with "Unsupported WHAT WORD (the words it takes)" for any other word.
// psnr, ssim, msssim and libvmaf's that rise with quality; cambi, which
// falls, is refused with that reason.
void CheckMetricWord(const std::string& metric);
void CheckColumnWord(const std::string& column);        // y, u, v, all, yuv, yuv611, yuv14_1_1, ...
bool IsYuvColumn(const std::string& column);            // yuv, or a PSNR YUV column of its weights
WeightSet CheckedWeights(const std::string& word);      // -W: awcy, avm or Y:U:V
void CheckStatisticWord(const std::string& statistic);  // mean, global, min, max
void CheckUnitWord(const std::string& unit);            // db

// What a metric cannot take: yuv611 and global are PSNR's alone, and PSNR
// is in decibels already.
std::string YuvColumnIsPsnrs(const std::string& column);
extern const char kGlobalIsPsnrs[];
extern const char kPsnrIsInDecibels[];
extern const char kDecibelsAreSimilarities[];

#endif
