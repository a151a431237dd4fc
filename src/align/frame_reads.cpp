#include "align/frame_reads.h"

#include <algorithm>

#include "input/frame_messages.h"
#include "measure/pair_sse.h"

namespace {

// Block rows read at a time: a few tens of KiB of a 1080p plane.
constexpr int64_t kPieceBlockRows = 8;
constexpr int64_t kRestPieceBytes = 128 * 1024;

// Reads bytes [start, end) of a located frame in pieces of at most
// pieceBytes through buffer, handing each to use; the answer is the first
// failed read's, else, where any piece held a sample above the peak, that.
template <typename Use>
FrameStatus ReadInPieces(FrameSource& source, const LocatedFrame& frame, int64_t start, int64_t end,
                         int64_t pieceBytes, std::vector<uint8_t>& buffer, const Use& use, bool& abovePeak)
{
    buffer.resize(static_cast<size_t>(std::max<int64_t>(1, std::min(pieceBytes, end - start))));
    for (int64_t at = start; at < end; at += pieceBytes) {
        const int64_t bytes = std::min(pieceBytes, end - at);
        const FrameStatus status = source.Read(frame, buffer.data(), bytes, at);
        if (!status.Found())
            return status;
        if (!abovePeak && HoldsSampleAbovePeak(frame.format, buffer.data(), bytes))
            abovePeak = true;
        use(buffer.data(), at, bytes);
    }
    return {};
}

FrameStatus Released(FrameSource& source, LocatedFrame& frame, const FrameStatus& read, bool abovePeak)
{
    const FrameStatus released = source.Release(frame);
    if (!read.Found())
        return read;
    if (released.Found() && abovePeak)
        return SampleAbovePeak(PeakValue(frame.format), frame.frameNumber, frame.name);
    return released;
}

}  // namespace

FrameStatus ReadFrame(FrameSource& source, int64_t k, std::vector<uint8_t>& buffer, LocatedFrame& frame)
{
    FrameStatus status = source.Locate(k, frame);
    if (!status.Found())
        return status;
    buffer.resize(static_cast<size_t>(frame.format.frameBytes));
    status = source.Read(frame, buffer.data(), frame.format.frameBytes, 0);
    const bool abovePeak = status.Found() && HoldsSampleAbovePeak(frame.format, buffer.data(), frame.format.frameBytes);
    return Released(source, frame, status, abovePeak);
}

FrameStatus ReadReducedLuma(FrameSource& source, int64_t k, bool release, std::vector<uint8_t>& buffer,
                            LocatedFrame& frame, ReducedLuma& reduced)
{
    FrameStatus status = source.Locate(k, frame);
    if (!status.Found())
        return status;
    const FrameFormat& format = frame.format;
    const PlaneGeometry& luma = format.planes[0];
    BeginReducedLuma(format, reduced);
    const int64_t side = ReducedBlockSide(format);
    const int64_t blockRowBytes = side * luma.width * format.bytesPerSample;
    const int64_t blockRowsBytes = luma.height / side * blockRowBytes;
    bool abovePeak = false;
    status = ReadInPieces(
        source, frame, luma.offset, luma.offset + blockRowsBytes, kPieceBlockRows * blockRowBytes, buffer,
        [&](const uint8_t* rows, int64_t at, int64_t bytes) {
            ReduceBlockRows(rows, format, (at - luma.offset) / blockRowBytes, bytes / blockRowBytes, reduced);
        },
        abovePeak);
    // The rows below the last whole block row are in no mean; only a depth
    // below 16 bits needs them read, to look for samples above its peak.
    if (status.Found() && format.bytesPerSample > 1)
        status = ReadInPieces(source, frame, luma.offset + blockRowsBytes, luma.offset + luma.bytes, blockRowBytes,
                              buffer, [](const uint8_t*, int64_t, int64_t) {}, abovePeak);
    if (release || !status.Found())
        return Released(source, frame, status, abovePeak);
    // The rest could still fail to be read, which a read of the frame whole
    // would have answered before this.
    if (abovePeak)
        return CheckRestOfFrame(source, frame, buffer, true);
    return {};
}

FrameStatus CheckRestOfFrame(FrameSource& source, LocatedFrame& frame, std::vector<uint8_t>& buffer,
                             bool lumaAbovePeak)
{
    const PlaneGeometry& luma = frame.format.planes[0];
    bool abovePeak = lumaAbovePeak;
    const FrameStatus status =
        ReadInPieces(source, frame, luma.offset + luma.bytes, frame.format.frameBytes, kRestPieceBytes, buffer,
                     [](const uint8_t*, int64_t, int64_t) {}, abovePeak);
    return Released(source, frame, status, abovePeak);
}
