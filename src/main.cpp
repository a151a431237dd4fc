/*
 * Runs RunSequence through RunProgram, whose result becomes the exit status.
 */
#include "run/run.h"

#include "common/settings.h"

int main(int argc, char* argv[])
{
    return RunProgram(RunSequence, argc, argv);
}
