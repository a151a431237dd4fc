#ifndef SEQMETER_DECODE_MODULE_DECODER_MESSAGES_H
#define SEQMETER_DECODE_MODULE_DECODER_MESSAGES_H

// What FFmpeg's decoders log at error level, caught apart for each decoder:
// the libraries log through one process-wide callback, and decoders of
// several stretches run at once. Only the decoding module includes it.

#include <optional>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace decode_module {

// Sends the libraries' messages to the decoders that watch for them, and
// no longer to standard error, which carries only this tool's messages.
void CatchDecoderMessages();

// The error lines one decoder logs while it is watched. A decoder of frame
// threads logs from copies of its context, which are not watched.
class DecoderMessages {
public:
    explicit DecoderMessages(const AVCodecContext* decoder);
    ~DecoderMessages();
    DecoderMessages(const DecoderMessages&) = delete;
    DecoderMessages& operator=(const DecoderMessages&) = delete;

    // The first error line logged since the last take, ended by its newline
    // or not yet; none where none was logged.
    std::optional<std::string> Take();

    // Whether an error line has been logged since the last take.
    bool Pending();

    // Called by the callback, under its lock.
    void Add(int level, const std::string& text);

private:
    const AVCodecContext* decoder_;
    std::string line_;  // the fragments of the line being logged
    bool lineIsError_ = false;
    std::optional<std::string> first_;
};

}  // namespace decode_module

#endif
