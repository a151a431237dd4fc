#ifndef SEQMETER_COMPARE_FRAME_ERRORS_H
#define SEQMETER_COMPARE_FRAME_ERRORS_H

#include <cstdint>
#include <optional>
#include <string>

#include "compare/frame_format.h"

// The messages that end a run over one frame of a sequence file, a frame file
// or a stream, in one place so that every source words them alike. Each names
// the file and, where it matters, the frame.
[[noreturn]] void CantFindFrame(int64_t frameNumber, const std::string& name);
[[noreturn]] void FrameCutShort(int64_t frameNumber, const std::string& name);
[[noreturn]] void NoFrameMarker(int64_t frameNumber, const std::string& name);
[[noreturn]] void BadY4mHeader(const std::string& name, const std::string& why);

// A YUV4MPEG2 header and -f, where both are given, must say the same.
void CheckGivenFormat(const std::optional<FrameFormat>& givenFormat, const FrameFormat& found, const std::string& name);

#endif
