/*
 * Hands the command line to RunProgram, whose result becomes the exit status.
 */
#include "campaign/campaign_program.h"

#include "common/settings.h"

int main(int argc, char* argv[])
{
    return RunProgram(RunCampaignProgram, argc, argv);
}
