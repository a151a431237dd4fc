#include "compare/y4m_file.h"

#include <cstring>

#include "compare/frame_errors.h"
#include "compare/frame_file.h"
#include "compare/y4m_header.h"

namespace {

constexpr int64_t kPlainFrameLine = 6;  // "FRAME\n"

// Reads the line at offset, without its line break, into line; false when
// no line break comes within kMaxY4mLineBytes or before the end of the file.
bool ReadLineAt(int file, int64_t offset, const std::string& name, std::string& line)
{
    line.clear();
    uint8_t chunk[512];
    while (line.size() < kMaxY4mLineBytes) {
        const int64_t got = ReadUpTo(file, chunk, sizeof chunk, offset + static_cast<int64_t>(line.size()), name);
        if (got == 0)
            return false;
        const void* end = std::memchr(chunk, '\n', static_cast<size_t>(got));
        if (end != nullptr) {
            line.append(reinterpret_cast<const char*>(chunk), static_cast<size_t>(static_cast<const uint8_t*>(end) - chunk));
            return line.size() < kMaxY4mLineBytes;
        }
        line.append(reinterpret_cast<const char*>(chunk), static_cast<size_t>(got));
    }
    return false;
}

int64_t WholeFrameAt(int64_t samples, int64_t length, const Y4mLayout& layout, int64_t frameNumber,
                     const std::string& name)
{
    if (length - samples < layout.format.frameBytes)
        FrameCutShort(frameNumber, name);
    return samples;
}

// Reads the FRAME line at lineStart and returns the offset of the frame's
// samples, once they are known to lie wholly in the file.
int64_t FrameSamplesAt(int file, int64_t length, int64_t lineStart, const Y4mLayout& layout, int64_t frameNumber,
                       const std::string& name)
{
    if (lineStart >= length)
        CantFindFrame(frameNumber, name);
    std::string line;
    if (!ReadLineAt(file, lineStart, name, line) || !IsY4mFrameLine(line))
        NoFrameMarker(frameNumber, name);
    return WholeFrameAt(lineStart + static_cast<int64_t>(line.size()) + 1, length, layout, frameNumber, name);
}

// Walks the FRAME lines from the last frame found so far up to frameNumber.
int64_t WalkToFrame(Y4mLayout& layout, int file, int64_t length, int64_t frameNumber, const std::string& name)
{
    while (static_cast<int64_t>(layout.frameSamples.size()) <= frameNumber) {
        const int64_t next = layout.frameSamples.empty() ? layout.firstFrame
                                                         : layout.frameSamples.back() + layout.format.frameBytes;
        const auto walked = static_cast<int64_t>(layout.frameSamples.size());
        layout.frameSamples.push_back(FrameSamplesAt(file, length, next, layout, walked, name));
    }
    return layout.frameSamples[static_cast<size_t>(frameNumber)];
}

}  // namespace

Y4mLayout ReadY4mLayout(int file, const std::string& name)
{
    Y4mLayout layout;
    std::string header;
    std::string why;
    if (!ReadLineAt(file, 0, name, header))
        why = "the header line does not end";
    else if (ParseY4mHeader(header, layout.format, why))
        why.clear();
    if (!why.empty())
        BadY4mHeader(name, why);
    layout.firstFrame = static_cast<int64_t>(header.size()) + 1;
    return layout;
}

int64_t LocateY4mFrame(Y4mLayout& layout, int file, int64_t length, int64_t frameNumber, const std::string& name)
{
    if (frameNumber < 0)
        CantFindFrame(frameNumber, name);
    if (!layout.plainFrames)
        return WalkToFrame(layout, file, length, frameNumber, name);

    // Parameters only ever lengthen a frame, so a frame whose plain place lies
    // past the end of the file is not in it at all.
    const int64_t stride = kPlainFrameLine + layout.format.frameBytes;
    if (layout.firstFrame >= length || frameNumber > (length - layout.firstFrame) / stride)
        CantFindFrame(frameNumber, name);
    const int64_t lineStart = layout.firstFrame + frameNumber * stride;
    if (lineStart == length)
        CantFindFrame(frameNumber, name);
    uint8_t marker[kPlainFrameLine];
    if (ReadUpTo(file, marker, kPlainFrameLine, lineStart, name) == kPlainFrameLine &&
        std::memcmp(marker, "FRAME\n", kPlainFrameLine) == 0)
        return WholeFrameAt(lineStart + kPlainFrameLine, length, layout, frameNumber, name);
    // Not where a plain file would have it: some FRAME line has parameters
    // (or the file is damaged), so walk the lines to find out which.
    layout.plainFrames = false;
    return WalkToFrame(layout, file, length, frameNumber, name);
}
