// Drops files from the page cache, so that the next run reads them from the
// disk: posix_fadvise(POSIX_FADV_DONTNEED) on each, which needs no root.
// Pages that a process has dirty or mapped stay.
//   drop_cache FILE...
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

int main(int argc, char* argv[])
{
    int failed = 0;
    for (int i = 1; i < argc; ++i) {
        const int file = open(argv[i], O_RDONLY | O_CLOEXEC);
        if (file < 0 || posix_fadvise(file, 0, 0, POSIX_FADV_DONTNEED) != 0) {
            std::fprintf(stderr, "drop_cache: cannot drop %s\n", argv[i]);
            failed = 1;
        }
        if (file >= 0)
            close(file);
    }
    return failed;
}
