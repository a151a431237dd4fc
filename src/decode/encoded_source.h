#ifndef SEQMETER_DECODE_ENCODED_SOURCE_H
#define SEQMETER_DECODE_ENCODED_SOURCE_H

#include <memory>
#include <string>

#include "input/frame_source.h"

// A side that is an encoded file, decoded inside through FFmpeg's
// libraries and read in order, as a stream is: frame k is the k-th frame
// the decoder outputs for the file's first video stream, in output order,
// with those it holds back until the end. Damage is found, never measured:
// on one thread, the first damaged frame ends the run there. frameThreads
// above 1 (-D) decode on that many frame threads, which FFmpeg lets conceal
// damage unmarked (raw elementary streams are decoded on one whatever is
// asked); with keepLast the frame last read can be read again. Opening
// reads the file's headers. In a build without decoding, every encoded
// file is refused, with the command that decodes it.
FrameStatus OpenEncodedSource(const std::string& name, int frameThreads, bool keepLast,
                              std::unique_ptr<FrameSource>& source);

#endif
