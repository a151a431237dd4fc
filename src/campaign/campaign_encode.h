#ifndef SEQMETER_CAMPAIGN_CAMPAIGN_ENCODE_H
#define SEQMETER_CAMPAIGN_CAMPAIGN_ENCODE_H

#include "campaign/encode/encoding.h"

// seqmeter-campaign encode: encodes every sequence with every
// configuration at every point, one job each on the engine; writes
// OUT/manifest.csv of the encodes made; measures them as run does and
// writes the table. Failed encodes join the measuring's failures in
// OUT/failed.json, and end the run with status 255.
void RunEncodeCampaign(const CampaignEncodeSettings& settings);

#endif
