#ifndef SEQMETER_CAMPAIGN_CAMPAIGN_RUN_H
#define SEQMETER_CAMPAIGN_CAMPAIGN_RUN_H

#include "campaign/engines/engines.h"

// seqmeter-campaign run: checks the manifest, takes OUT's lock, runs every
// sequence's job on the engine and gathers their failures into
// OUT/failed.json. Ends the run with status 255 where any encode or job
// failed.
void RunCampaign(const CampaignRunSettings& settings);

#endif
