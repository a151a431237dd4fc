#ifndef SEQMETER_RUN_POSITION_READ_AHEAD_H
#define SEQMETER_RUN_POSITION_READ_AHEAD_H

#include <cstdint>

#include "common/settings.h"
#include "input/frame_source.h"
#include "measure/frame_result.h"

// While one position is measured, the kernel is asked to read the frames of
// the next few positions, so that a disk works while the CPU does. Asking
// changes nothing the run prints: a frame that is missing or unreadable is
// passed over here and reported when its position comes.

// Bytes asked for ahead of the position being measured, at most.
constexpr int64_t kReadAheadBytes = 32 * 1024 * 1024;

// True when reading bytes took so long that they cannot have come from the
// page cache, whose copies run several times faster than this on any
// current machine. Too few bytes to tell are taken for the cache.
bool ReadFromDisk(int64_t bytes, int64_t nanoseconds);

// How many positions ahead to ask for, with frame pairs of frameBytes each side.
int64_t ReadAheadPositions(int64_t frameBytes);

// Asked for once frames are seen to come from a disk, up to a bounded window
// ahead.
struct ReadAheadState {
    bool fromDisk = false;
    int64_t positions = 0;  // the window
    int64_t askedUpTo = 0;  // the last position asked for
};

// Asks for the frames of the positions after pos, the one just measured, up
// to lastPosition.
// Only numbers known in advance are asked for: an original number from the
// list is not, since reading the list ahead would change what a slow list
// means.
void ReadAheadAfter(ReadAheadState& ahead, int64_t pos, int64_t lastPosition, const FrameResult& result,
                    int64_t frameBytes,
                    const RunSettings& settings, bool orgFromList, FrameSource& org, FrameSource& rec);

#endif
