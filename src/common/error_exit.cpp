#include <cstdio>
#include <cstdlib>

#include "common/settings.h"

void ExitProcess(int status)
{
#ifdef SEQMETER_EXIT_THROWS
    throw ProcessExit{status};
#else
    std::exit(status);
#endif
}

void ErrorExit(const std::string& message)
{
    // Standard error is unbuffered while standard output may not be: flush the
    // value lines first so that, sent to one file, the error line follows them.
    std::fflush(stdout);
    std::fprintf(stderr, "Error: %s\n", message.c_str());
    ExitProcess(-1);
}
