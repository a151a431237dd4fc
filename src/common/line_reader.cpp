/*
 * Gathers a line chunk by chunk until a break, the end, a failure or the limit, dropping what a
 * chunk holds past the break.
 */
#include "common/line_reader.h"

#include <cstring>

LineRead ReadLine(const LineBytes& readBytes, int64_t chunkBytes, size_t maxBytes, std::string& line)
{
    line.clear();
    uint8_t chunk[kMaxLineChunk];
    const int64_t want = chunkBytes < kMaxLineChunk ? chunkBytes : kMaxLineChunk;
    while (line.size() < maxBytes) {
        const int64_t got = readBytes(chunk, want, static_cast<int64_t>(line.size()));
        if (got < 0)
            return LineRead::Failed;
        // A last line without its break counts as Cut, and line keeps the bytes read so far.
        if (got == 0)
            return line.empty() ? LineRead::Ended : LineRead::Cut;
        const void* end = std::memchr(chunk, '\n', static_cast<size_t>(got));
        if (end != nullptr) {
            line.append(reinterpret_cast<const char*>(chunk),
                        static_cast<size_t>(static_cast<const uint8_t*>(end) - chunk));
            // With maxBytes 10, nine characters and a break pass; ten are too long.
            return line.size() < maxBytes ? LineRead::Line : LineRead::TooLong;
        }
        line.append(reinterpret_cast<const char*>(chunk), static_cast<size_t>(got));
    }
    return LineRead::TooLong;
}
