#include "bd/bd_run.h"

int main(int argc, char* argv[])
{
    RunBd(argc, argv);
    return 0;
}
