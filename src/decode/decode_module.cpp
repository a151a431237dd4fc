/*
 * Hands the program's requests to the decoder classes and brings the outcome back through
 * pointers. Both openers silence FFmpeg's log first, since its level is global to the libraries.
 */
#include "decode/decode_module.h"

#include "decode/av_stretches.h"
#include "decode/decoded_source.h"
#include "decode/encoded_names.h"

using decode_module::EncodedSource;

const char* SeqmeterDecodeBuild()
{
    return SEQMETER_BUILD_ID;
}

void SeqmeterOpenEncoded(const std::string* name, int threads, bool keepLast, std::unique_ptr<FrameSource>* source,
                         FrameStatus* status)
{
    // The libraries' own notes on damage would reach standard error, which
    // carries only this tool's messages.
    av_log_set_level(AV_LOG_QUIET);
    // With threads at 8, a name ending in .h264 gets 1 and one ending in .mkv keeps 8.
    const int decoderThreads = NamesElementaryStream(*name) ? 1 : threads;
    auto encoded = std::make_unique<EncodedSource>(*name, decoderThreads, keepLast);
    *status = encoded->Open(decoderThreads);
    // On failure *source stays as the caller left it.
    if (status->Found())
        *source = std::move(encoded);
}

void SeqmeterOpenStretches(const std::string* name, std::unique_ptr<EncodedStretches>* stretches, FrameStatus* status)
{
    av_log_set_level(AV_LOG_QUIET);
    *status = decode_module::ScanStretches(*name, *stretches);
}
