#ifndef SEQMETER_DECODE_DECODE_MODULE_H
#define SEQMETER_DECODE_DECODE_MODULE_H

#include <memory>
#include <string>

#include "decode/encoded_stretches.h"
#include "decode/frame_scaler.h"
#include "input/frame_source.h"

// The interface of the decoding module, the one object linked with FFmpeg's
// libraries, which a run loads the first time it opens an encoded side.
// C++ objects cross it, so both sides must come from one build: the module
// gives the build identifier it was compiled with, and the program loads it
// only where that is its own.

#define SEQMETER_DECODE_MODULE_NAME "libseqmeter-decode.so"

extern "C" {

// The build identifier compiled into the module.
const char* SeqmeterDecodeBuild();

// OpenEncodedSource's work, its answer in status. Failures come back as
// values: the program's own ErrorExit and clean-up stay the program's.
void SeqmeterOpenEncoded(const std::string* name, int threads, bool keepLast, std::unique_ptr<FrameSource>* source,
                         FrameStatus* status);

// OpenEncodedStretches's work.
void SeqmeterOpenStretches(const std::string* name, std::unique_ptr<EncodedStretches>* stretches, FrameStatus* status);

// MakeFrameScaler's work, and libswscale's version.
void SeqmeterMakeScaler(const std::string* filter, const FrameFormat* from, const FrameFormat* to,
                        std::unique_ptr<FrameScaler>* scaler, FrameStatus* status);
const char* SeqmeterScalerVersion();
}

#endif
