#include "compare/frame_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/settings.h"

namespace {

[[noreturn]] void CantRead(const std::string& name)
{
    ErrorExit("Can't read file " + name);
}

}  // namespace

int OpenFrameFile(const std::string& name)
{
    // O_NONBLOCK: a pipe named as a frame must not hang the run in open();
    // it has no length and is refused below. Regular files ignore the flag.
    return open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
}

int64_t FrameFileLength(int file, const std::string& name)
{
    struct stat status;
    if (fstat(file, &status) != 0)
        CantRead(name);
    // A freshly opened regular file is at its start and its size is known; a
    // block device has its length found by seeking. Anything else has no
    // true length: a character device seeks to 0 whatever it delivers.
    if (S_ISREG(status.st_mode))
        return static_cast<int64_t>(status.st_size);
    if (!S_ISBLK(status.st_mode))
        CantRead(name);
    const off_t end = lseek(file, 0, SEEK_END);
    if (end < 0 || lseek(file, 0, SEEK_SET) != 0)
        CantRead(name);
    return static_cast<int64_t>(end);
}

int64_t ReadAvailable(int file, uint8_t* buffer, int64_t count, const std::string& name)
{
    // One read(2) delivers at most about 2 GiB on Linux, and a pipe what its
    // writer has sent so far, so reads are repeated until count or the end.
    constexpr int64_t kMaxRead = int64_t{1} << 30;
    int64_t total = 0;
    while (total < count) {
        const int64_t want = count - total < kMaxRead ? count - total : kMaxRead;
        const ssize_t got = read(file, buffer + total, static_cast<size_t>(want));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            CantRead(name);
        if (got == 0)
            break;
        total += got;
    }
    return total;
}

void ReadFrameBytes(int file, uint8_t* buffer, int64_t count, const std::string& name)
{
    if (ReadAvailable(file, buffer, count, name) != count)
        CantRead(name);
}

int64_t ReadUpTo(int file, uint8_t* buffer, int64_t count, int64_t offset, const std::string& name)
{
    constexpr int64_t kMaxRead = int64_t{1} << 30;
    int64_t total = 0;
    while (total < count) {
        const int64_t want = count - total < kMaxRead ? count - total : kMaxRead;
        const ssize_t got = pread(file, buffer + total, static_cast<size_t>(want), static_cast<off_t>(offset + total));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            CantRead(name);
        if (got == 0)
            break;
        total += got;
    }
    return total;
}

void ReadFrameBytesAt(int file, uint8_t* buffer, int64_t count, int64_t offset, const std::string& name)
{
    if (ReadUpTo(file, buffer, count, offset, name) != count)
        CantRead(name);
}

void CheckNothingAfter(int file, int64_t end, const std::string& name)
{
    uint8_t extra;
    if (ReadUpTo(file, &extra, 1, end, name) != 0)
        CantRead(name);
}

void CloseFrameFile(int file)
{
    close(file);
}
