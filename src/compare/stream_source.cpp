#include "compare/stream_source.h"

#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/settings.h"
#include "compare/frame_errors.h"
#include "compare/frame_file.h"
#include "compare/y4m_header.h"

namespace {

constexpr std::string_view kMagic = "YUV4MPEG2 ";

// Reads up to count bytes, the pending ones first, waiting for a pipe's
// pieces; fewer only where the stream ends.
int64_t ReadSome(StreamState& stream, uint8_t* buffer, int64_t count)
{
    int64_t done = 0;
    if (!stream.pending.empty()) {
        const auto taken = static_cast<int64_t>(stream.pending.size()) < count
                               ? static_cast<int64_t>(stream.pending.size())
                               : count;
        std::memcpy(buffer, stream.pending.data(), static_cast<size_t>(taken));
        stream.pending.erase(0, static_cast<size_t>(taken));
        done = taken;
    }
    return done + ReadAvailable(stream.file, buffer + done, count - done, stream.name);
}

// Reads one line, without its break, a byte at a time so that nothing past it
// is taken from the stream. False when the stream ends first or the line
// runs past kMaxY4mLineBytes; ended tells whether nothing came at all.
bool ReadLine(StreamState& stream, std::string& line, bool& ended)
{
    line.clear();
    ended = false;
    while (line.size() < kMaxY4mLineBytes) {
        uint8_t byte;
        if (ReadSome(stream, &byte, 1) == 0) {
            ended = line.empty();
            return false;
        }
        if (byte == '\n')
            return true;
        line += static_cast<char>(byte);
    }
    return false;
}

// Reads the FRAME line that starts the next frame of a YUV4MPEG2 stream.
void ReadFrameLine(StreamState& stream, int64_t frameNumber)
{
    std::string line;
    bool ended = false;
    if (ReadLine(stream, line, ended) && IsY4mFrameLine(line))
        return;
    if (ended)
        CantFindFrame(frameNumber, stream.name);
    NoFrameMarker(frameNumber, stream.name);
}

// Reads and drops the next frame, whose number is frameNumber.
void DropFrame(StreamState& stream, int64_t frameNumber)
{
    uint8_t scratch[64 * 1024];
    if (stream.y4m)
        ReadFrameLine(stream, frameNumber);
    for (int64_t left = stream.format.frameBytes; left > 0;) {
        const int64_t want = left < static_cast<int64_t>(sizeof scratch) ? left : static_cast<int64_t>(sizeof scratch);
        const int64_t got = ReadSome(stream, scratch, want);
        if (got == 0 && left == stream.format.frameBytes && !stream.y4m)
            CantFindFrame(frameNumber, stream.name);
        if (got < want)
            FrameCutShort(frameNumber, stream.name);
        left -= got;
    }
}

}  // namespace

bool NamesStream(const std::string& patternText, const NamePattern& pattern)
{
    if (patternText == "-")
        return true;
    struct stat status;
    return !pattern.hasConversion && stat(patternText.c_str(), &status) == 0 && S_ISFIFO(status.st_mode);
}

StreamState OpenStream(const std::string& name, const std::optional<FrameFormat>& givenFormat)
{
    StreamState stream;
    stream.name = name;
    stream.file = name == "-" ? 0 : open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (stream.file < 0)
        ErrorExit("Can't find file " + name);
    // A larger pipe lets the writer run further ahead; refused is fine.
    fcntl(stream.file, F_SETPIPE_SZ, 1 << 20);

    // The magic decides: a stream has no name to go by.
    std::string start(kMagic.size(), '\0');
    start.resize(static_cast<size_t>(ReadSome(stream, reinterpret_cast<uint8_t*>(start.data()),
                                              static_cast<int64_t>(kMagic.size()))));
    if (start == kMagic) {
        std::string rest;
        bool ended = false;
        std::string why;
        if (!ReadLine(stream, rest, ended))
            why = "the header line does not end";
        else if (ParseY4mHeader(std::string(kMagic) + rest, stream.format, why))
            why.clear();
        if (!why.empty())
            BadY4mHeader(name, why);
        stream.y4m = true;
        CheckGivenFormat(givenFormat, stream.format, name);
        return stream;
    }
    if (!givenFormat.has_value())
        ErrorExit("No frame format for stream " + name + ": give -f WIDTHxHEIGHT[:PIXFMT] or send YUV4MPEG2");
    stream.format = *givenFormat;
    stream.pending = start;
    return stream;
}

bool StreamToFrame(StreamState& stream, int64_t frameNumber)
{
    if (frameNumber < 0)
        CantFindFrame(frameNumber, stream.name);
    if (stream.keepLast && frameNumber == stream.keptFrame)
        return true;
    if (frameNumber < stream.nextFrame)
        ErrorExit("Can't go back to frame " + std::to_string(frameNumber) + " in stream " + stream.name + ": frame " +
                  std::to_string(stream.nextFrame - 1) + " was read already");
    for (; stream.nextFrame < frameNumber; ++stream.nextFrame)
        DropFrame(stream, stream.nextFrame);
    if (stream.y4m)
        ReadFrameLine(stream, frameNumber);
    ++stream.nextFrame;
    if (stream.keepLast) {
        stream.kept.resize(static_cast<size_t>(stream.format.frameBytes));
        stream.keptFrame = frameNumber;
    }
    return false;
}

void ReadStreamBytes(StreamState& stream, uint8_t* buffer, int64_t count, int64_t frameNumber, int64_t offsetInFrame)
{
    const int64_t got = ReadSome(stream, buffer, count);
    if (got == 0 && offsetInFrame == 0 && !stream.y4m)
        CantFindFrame(frameNumber, stream.name);
    if (got < count)
        FrameCutShort(frameNumber, stream.name);
    if (stream.keepLast)
        std::memcpy(stream.kept.data() + offsetInFrame, buffer, static_cast<size_t>(count));
}

void CloseStream(StreamState& stream)
{
    if (stream.file > 0)
        close(stream.file);
    stream.file = -1;
}
