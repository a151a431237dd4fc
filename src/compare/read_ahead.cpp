#include "compare/read_ahead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

void ReadAheadFile(const std::string& name, int64_t maxBytes)
{
    // Only regular files are opened: opening a FIFO would release a writer
    // waiting at its other end, and opening a device can do more than read.
    struct stat status;
    if (stat(name.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return;
    const int file = open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (file < 0)
        return;
    posix_fadvise(file, 0, static_cast<off_t>(maxBytes), POSIX_FADV_WILLNEED);
    close(file);
}
