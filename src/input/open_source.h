#ifndef SEQMETER_INPUT_OPEN_SOURCE_H
#define SEQMETER_INPUT_OPEN_SOURCE_H

#include <memory>
#include <optional>
#include <string>

#include "format/frame_format.h"
#include "format/name_pattern.h"
#include "input/frame_source.h"

// True for "-" and for a pattern without a conversion that names a FIFO or
// a pipe (a process substitution is one): such a side is a stream.
bool NamesStream(const std::string& patternText, const NamePattern& pattern);

// True when two stream sides would read one and the same pipe or FIFO,
// which would split its frames between them or wait for ever.
bool SameStream(const std::string& orgText, const std::string& recText);

// The source of a side that is no stream, picked by the pattern: a file per
// frame where it has a conversion, else one file holding the sequence; raw
// samples or YUV4MPEG2 by the name's ending. Without formatted, each frame
// file is measured as 8-bit samples whatever its name. Nothing is opened yet.
std::unique_ptr<FrameSource> MakeFileSource(const std::string& patternText, const NamePattern& pattern,
                                            const std::optional<FrameFormat>& givenFormat, bool formatted);

#endif
