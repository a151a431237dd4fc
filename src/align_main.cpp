#include "align/align_run.h"

#include <new>

#include "common/settings.h"

int main(int argc, char* argv[])
{
    // Memory that cannot be had ends the run with its own message, not an abort.
    try {
        RunAlign(argc, argv);
    } catch (const std::bad_alloc&) {
        ErrorExit("Malloc error!");
    }
    return 0;
}
