#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "common/settings.h"

void KeepStandardStreamsOpen()
{
    // open() takes the lowest free descriptor, so each closed one of 0, 1
    // and 2 is filled in turn. Read-only: a closed standard output then
    // fails its writes, and the run says so, instead of printing into a
    // file the run opened.
    for (int descriptor = 0; descriptor <= 2; ++descriptor) {
        if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF)
            continue;
        if (open("/dev/null", O_RDONLY) != descriptor)
            ExitProcess(-1);
    }
}
