#ifndef SEQMETER_COMMON_LINE_READER_H
#define SEQMETER_COMMON_LINE_READER_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// Delivers the bytes of a line: up to count bytes, starting lineOffset bytes
// into the line. Returns how many there were (0 at the end), or -1 when a
// read failed.
using LineBytes = std::function<int64_t(uint8_t* buffer, int64_t count, int64_t lineOffset)>;

enum class LineRead {
    Line,        // a whole line, without its break
    Ended,       // nothing came at all
    Cut,         // the bytes ended before a break
    TooLong,     // the line ran past maxBytes
    Failed,      // a read failed
};

// Larger chunks are read as this many bytes.
constexpr int64_t kMaxLineChunk = 512;

// Reads one line through readBytes, chunkBytes at a time: a stream passes 1,
// so that nothing past the line is taken from it. A line of maxBytes or more,
// its break included, is taken for one that never ends.
LineRead ReadLine(const LineBytes& readBytes, int64_t chunkBytes, size_t maxBytes, std::string& line);

#endif
