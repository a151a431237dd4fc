#include <cstdio>
#include <cstdlib>
#include <new>

#include "common/settings.h"

void ExitProcess(int status)
{
#ifdef SEQMETER_EXIT_THROWS
    throw ProcessExit{status};
#else
    std::exit(status);
#endif
}

namespace {

constexpr int kMostErrorSteps = 8;
void (*gErrorSteps[kMostErrorSteps])() = {};
int gErrorStepCount = 0;

}  // namespace

void AtErrorExit(void (*step)())
{
    if (gErrorStepCount < kMostErrorSteps)
        gErrorSteps[gErrorStepCount++] = step;
}

void ErrorExit(const std::string& message)
{
    // Standard error is unbuffered while standard output may not be: flush the
    // value lines first so that, sent to one file, the error line follows them.
    std::fflush(stdout);
    std::fprintf(stderr, "Error: %s\n", message.c_str());
    for (int i = 0; i < gErrorStepCount; ++i)
        gErrorSteps[i]();
    ExitProcess(-1);
}

int RunProgram(void (*run)(int argc, const char* const argv[]), int argc, char* argv[])
{
    try {
        run(argc, argv);
    } catch (const std::bad_alloc&) {
        ErrorExit("Malloc error!");
    }
    return 0;
}
