/*
 * Sorts FFmpeg's process-wide log by decoder. Caught formats a message and finds the collector
 * registered for the context that logged it; Add joins fragments into lines and keeps the first
 * error line until Take hands it out. One mutex guards both the list and the collectors' text,
 * since messages may come from any thread.
 */
#include "decode/module/decoder_messages.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <vector>

namespace decode_module {

namespace {

struct Watched {
    const AVCodecContext* decoder;
    DecoderMessages* messages;
};

std::mutex& WatchedLock()
{
    // Made at first use, so it is ready whichever thread or static object comes first.
    static std::mutex lock;
    return lock;
}

std::vector<Watched>& WatchedDecoders()
{
    static std::vector<Watched> decoders;
    return decoders;
}

bool IsErrorLevel(int level)
{
    // The bits above the lowest byte carry a colour, not a level.
    return (level & 0xff) <= AV_LOG_ERROR;
}

void Caught(void* logging, int level, const char* format, va_list arguments)
{
    // Most messages are notes far below error level: they cost a compare.
    if ((level & 0xff) > AV_LOG_WARNING || logging == nullptr)
        return;
    // Longer messages are cut to 1023 characters; vsnprintf still returns the full length then, so
    // only a negative result is a failure.
    char text[1024];
    va_list copy;
    va_copy(copy, arguments);
    const int length = std::vsnprintf(text, sizeof text, format, copy);
    va_end(copy);
    if (length < 0)
        return;
    // Held through Add, so a collector can't be destroyed while it is being written to. Formatting
    // is done before, outside the lock.
    const std::lock_guard<std::mutex> lock(WatchedLock());
    for (const Watched& watched : WatchedDecoders())
        if (watched.decoder == logging)
            watched.messages->Add(level, text);
}

// "\tbad data\n" becomes "bad data"; blank text becomes empty.
std::string OneLine(std::string text)
{
    std::replace_if(text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r' || c == '\t'; }, ' ');
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

void CatchDecoderMessages()
{
    // Notes below the warnings are not made at all where a decoder asks
    // the level first.
    av_log_set_level(AV_LOG_WARNING);
    av_log_set_callback(Caught);
}

DecoderMessages::DecoderMessages(const AVCodecContext* decoder) : decoder_(decoder)
{
    const std::lock_guard<std::mutex> lock(WatchedLock());
    WatchedDecoders().push_back({decoder_, this});
}

DecoderMessages::~DecoderMessages()
{
    const std::lock_guard<std::mutex> lock(WatchedLock());
    std::vector<Watched>& decoders = WatchedDecoders();
    decoders.erase(std::remove_if(decoders.begin(), decoders.end(),
                                  [this](const Watched& watched) { return watched.messages == this; }),
                   decoders.end());
}

void DecoderMessages::Add(int level, const std::string& text)
{
    // One fragment at error level makes the whole line an error, so warnings are gathered too and
    // dropped at the newline if no error joined them.
    lineIsError_ = lineIsError_ || IsErrorLevel(level);
    line_ += text;
    if (line_.empty() || line_.back() != '\n')
        return;
    // Later error lines are dropped until Take empties first_.
    if (lineIsError_ && !first_.has_value())
        first_ = OneLine(line_);
    line_.clear();
    lineIsError_ = false;
}

bool DecoderMessages::Pending()
{
    const std::lock_guard<std::mutex> lock(WatchedLock());
    return first_.has_value() || lineIsError_;
}

std::optional<std::string> DecoderMessages::Take()
{
    const std::lock_guard<std::mutex> lock(WatchedLock());
    // A line still being logged is taken as far as it goes.
    if (!first_.has_value() && lineIsError_) {
        first_ = OneLine(line_);
        line_.clear();
        lineIsError_ = false;
    }
    std::optional<std::string> first = std::move(first_);
    // A moved-from optional still holds a value, so without this Pending would stay true.
    first_.reset();
    return first;
}

}  // namespace decode_module
