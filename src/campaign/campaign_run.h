#ifndef SEQMETER_CAMPAIGN_CAMPAIGN_RUN_H
#define SEQMETER_CAMPAIGN_CAMPAIGN_RUN_H

#include <string>

#include "campaign/campaign_engines.h"

// seqmeter-campaign run: checks the manifest, takes OUT's lock, runs every
// sequence's job on the engine and gathers their failures into
// OUT/failed.json. Ends the run with status 255 where any encode or job
// failed.
void RunCampaign(const CampaignRunSettings& settings);

// Writes OUT/manifest.csv, the manifest's bytes, and OUT/campaign.json,
// where the manifest is: the table reads the copy and opens its files from
// there. Each job writes them too, so that a campaign run by any engine has
// its table.
void WriteManifestCopy(const std::string& manifest, const std::string& out);

#endif
