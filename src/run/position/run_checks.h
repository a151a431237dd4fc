#ifndef SEQMETER_RUN_POSITION_RUN_CHECKS_H
#define SEQMETER_RUN_POSITION_RUN_CHECKS_H

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/settings.h"
#include "format/frame_format.h"
#include "format/metrics.h"
#include "vmaf/library_meter.h"
#include "format/name_pattern.h"
#include "input/frame_source.h"

// The checks a run makes of its settings before it opens anything. Each ends
// the run with its message when the check fails.

NamePattern CheckedNamePattern(const std::string& pattern);

// None when -f is not given.
std::optional<FrameFormat> CheckedFrameFormat(const std::optional<std::string>& text);

// -Z's filter, where given.
std::optional<std::string> CheckedScaleFilter(const std::optional<std::string>& text);

// A raw reconstruction's format: -f's, of -g's size where given.
std::optional<FrameFormat> CheckedRecFormat(const std::optional<std::string>& size,
                                            const std::optional<FrameFormat>& givenFormat);

// Standard input cannot be split between the two sides.
void CheckOneSideReadsStandardInput(const RunSettings& settings);

// Threads that measure positions: 1 when -t is not given, one per CPU the
// process may run on for 0, else 1 to kMaxThreads; digits only.
constexpr int kMaxThreads = 4096;
int CheckedThreadCount(const std::optional<std::string>& text);

// The frame threads of one decoder: 1, the only count that finds every
// damaged frame, when -D is not given; else -D's 1 to kMaxThreads (digits
// only), capped at the CPUs and at FFmpeg's own cap of automatic threads.
constexpr int kMostDecoderThreads = 16;
int CheckedDecoderThreads(const std::optional<std::string>& text);

// -F's frame rate: N/D or N, whole numbers above 0 (up to 2^31 - 1).
std::optional<FrameRate> CheckedFrameRate(const std::optional<std::string>& text);

// -p's peak rule: max (the default) or scaled.
PeakRule CheckedPeakRule(const std::optional<std::string>& text);

// The CPUs the process may run on, 1 to kMaxThreads.
int AvailableCpuCount();

// PSNR alone when -m is not given.
std::vector<Metric> CheckedMetrics(const std::optional<std::string>& text);

// A side whose frames have no format of their own takes -f's; with neither,
// its bytes could not be split into planes. otherSide says what gave the
// run a format ("YUV4MPEG2", "an encoded file").
void CheckSideHasFormat(const std::string& pattern, bool hasOwnFormat, const std::optional<FrameFormat>& givenFormat,
                        const std::string& otherSide);

// A run to the last frame needs a side that ends: frame numbers in a name,
// or frames of a format, which sequence files and streams run out of. Whole
// files named without a frame number would be measured for ever, and so
// would a listed original, which has no end of its own.
void CheckRunCanEnd(const RunSettings& settings, bool formatted, const NamePattern& orgPattern,
                    const NamePattern& recPattern);

// SSIM and MS-SSIM need planes, and -f's planes must be large enough for
// their windows.
void CheckSsimCanMeasure(const std::vector<Metric>& metrics, bool formatted, const RunSettings& settings,
                         const std::optional<FrameFormat>& givenFormat);

// Outputs never replace or empty an input, nor one another: the result
// file and the report against the list, a sequence or YUV4MPEG2 file, a
// stream, and the first position's frame files by what they are; against
// the frame files of later positions by the names the patterns give them.
void CheckOutputsSpareInputs(const RunSettings& settings, const NamePattern& orgPattern,
                             const NamePattern& recPattern);

// libvmaf's module and models, where the metrics ask for it: a refusal
// ends the run before any file is opened. None for seqmeter's own metrics.
std::unique_ptr<LibraryMeter> CheckedLibraryMeter(const std::vector<Metric>& metrics, const std::string& model);

// The frame format -f gives, where libvmaf does not take it.
void CheckLibraryCanMeasure(const LibraryMeter* meter, const RunSettings& settings,
                            const std::optional<FrameFormat>& givenFormat);

// The report settings' record of libvmaf: ,"libvmaf":{"version":..,"model":..}.
std::string LibrarySettingsRecord(const LibraryMeter& meter);

#endif
