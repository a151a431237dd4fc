#include "common/file_read.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/read_tap.h"

int OpenForReading(const std::string& name)
{
    // O_NONBLOCK: a pipe named as a frame must not hang the run in open();
    // it has no length and is refused. Regular files ignore the flag.
    const int file = open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (file >= 0)
        TapOpened(file);
    return file;
}

int64_t ReadableLength(int file)
{
    struct stat status;
    if (fstat(file, &status) != 0)
        return -1;
    // A freshly opened regular file is at its start and its size is known; a
    // block device has its length found by seeking. A character device seeks
    // to 0 whatever it delivers.
    if (S_ISREG(status.st_mode))
        return static_cast<int64_t>(status.st_size);
    if (!S_ISBLK(status.st_mode))
        return -1;
    const off_t end = lseek(file, 0, SEEK_END);
    if (end < 0 || lseek(file, 0, SEEK_SET) != 0)
        return -1;
    return static_cast<int64_t>(end);
}

int64_t ReadUpTo(int file, uint8_t* buffer, int64_t count, int64_t offset)
{
    // One read(2) delivers at most about 2 GiB on Linux, and a pipe what its
    // writer has sent so far, so reads are repeated until count or the end.
    constexpr int64_t kMaxRead = int64_t{1} << 30;
    int64_t total = 0;
    while (total < count) {
        const int64_t want = count - total < kMaxRead ? count - total : kMaxRead;
        const auto size = static_cast<size_t>(want);
        const ssize_t got = offset == kAtPosition ? read(file, buffer + total, size)
                                                  : pread(file, buffer + total, size, static_cast<off_t>(offset + total));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        total += got;
    }
    if (offset != kAtPosition)
        TapDelivered(file, offset, buffer, total);
    return total;
}

bool ReadExactly(int file, uint8_t* buffer, int64_t count, int64_t offset)
{
    return ReadUpTo(file, buffer, count, offset) == count;
}

bool EndsAt(int file, int64_t end)
{
    uint8_t extra;
    return ReadUpTo(file, &extra, 1, end) == 0;
}

void CloseFile(int file)
{
    TapClosed(file);
    close(file);
}

void AdviseWillNeed(const std::string& name, int64_t maxBytes)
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
