/*
 * Runs RunBd on the command line through RunProgram, whose result becomes the exit status.
 */
#include "bd/bd_run.h"

#include "common/settings.h"

int main(int argc, char* argv[])
{
    return RunProgram(RunBd, argc, argv);
}
