#include "run/run.h"

int main(int argc, char* argv[])
{
    RunSequence(argc, argv);
    return 0;
}
