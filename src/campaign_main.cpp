#include "campaign/campaign_run.h"

#include "common/settings.h"

int main(int argc, char* argv[])
{
    return RunProgram(RunCampaignProgram, argc, argv);
}
