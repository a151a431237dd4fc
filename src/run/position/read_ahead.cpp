#include "run/position/read_ahead.h"

bool ReadFromDisk(int64_t bytes, int64_t nanoseconds)
{
    // 2 GB/s: page-cache copies run at 5 GB/s and more, disks and network
    // file systems below. Either mistake costs only speed.
    constexpr int64_t kFewestBytes = 1024 * 1024;
    return bytes >= kFewestBytes && nanoseconds > bytes / 2;
}

int64_t ReadAheadPositions(int64_t frameBytes)
{
    // A few frames of a small sequence, fewer of a large one, and always the next.
    constexpr int64_t kMostPositions = 8;
    if (frameBytes <= 0)
        return kMostPositions;
    const int64_t positions = kReadAheadBytes / (2 * frameBytes);
    return positions < 1 ? 1 : positions > kMostPositions ? kMostPositions : positions;
}

void ReadAheadAfter(ReadAheadState& ahead, int64_t pos, int64_t lastPosition, const FrameResult& result,
                    int64_t frameBytes,
                    const RunSettings& settings, bool orgFromList, FrameSource& org, FrameSource& rec)
{
    if (!ahead.fromDisk) {
        // Warm files are never asked for: asking walks every cached page.
        if (!ReadFromDisk(2 * frameBytes, result.readNanoseconds))
            return;
        ahead.fromDisk = true;
        ahead.positions = ReadAheadPositions(frameBytes);
        ahead.askedUpTo = pos;
    }
    const int64_t last = pos + ahead.positions < lastPosition ? pos + ahead.positions : lastPosition;
    const int64_t maxBytes = frameBytes < kReadAheadBytes ? frameBytes : kReadAheadBytes;
    for (int64_t next = ahead.askedUpTo + 1; next <= last; ++next) {
        if (!orgFromList)
            org.ReadAhead(next, maxBytes);
        rec.ReadAhead(settings.nStartRec + (next - settings.nStart), maxBytes);
    }
    ahead.askedUpTo = last > ahead.askedUpTo ? last : ahead.askedUpTo;
}
