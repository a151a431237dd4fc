/*
 * The module's entry points. Both opening functions install the log callback before any decoding
 * starts, and answer through the caller's pointers.
 */
#include "decode/decode_module.h"

#include "decode/module/av_stretches.h"
#include "decode/module/decoded_source.h"
#include "decode/module/decoder_messages.h"
#include "decode/encoded_names.h"

using decode_module::EncodedSource;

const char* SeqmeterDecodeBuild()
{
    return SEQMETER_BUILD_ID;
}

void SeqmeterOpenEncoded(const std::string* name, int threads, bool keepLast, std::unique_ptr<FrameSource>* source,
                         FrameStatus* status)
{
    decode_module::CatchDecoderMessages();
    // The constructor and Open must get the same count: above 1, a failed decode is tried again on
    // one thread.
    const int decoderThreads = NamesElementaryStream(*name) ? 1 : threads;
    auto encoded = std::make_unique<EncodedSource>(*name, decoderThreads, keepLast);
    *status = encoded->Open(decoderThreads);
    // On failure *source stays as it was, so the status decides whether it may be used.
    if (status->Found())
        *source = std::move(encoded);
}

void SeqmeterOpenStretches(const std::string* name, std::unique_ptr<EncodedStretches>* stretches, FrameStatus* status)
{
    decode_module::CatchDecoderMessages();
    *status = decode_module::ScanStretches(*name, *stretches);
}
