#ifndef SEQMETER_COMPARE_READ_AHEAD_H
#define SEQMETER_COMPARE_READ_AHEAD_H

#include <cstdint>
#include <string>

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

// Asks for the start of a frame file, up to maxBytes, if it is a regular file.
void ReadAheadFile(const std::string& name, int64_t maxBytes);

#endif
