/*
 * Hands RunAlign to RunProgram, whose result becomes the exit status.
 */
#include "align/align_run.h"

#include "common/settings.h"

int main(int argc, char* argv[])
{
    return RunProgram(RunAlign, argc, argv);
}
