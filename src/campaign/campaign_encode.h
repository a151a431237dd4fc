#ifndef SEQMETER_CAMPAIGN_CAMPAIGN_ENCODE_H
#define SEQMETER_CAMPAIGN_CAMPAIGN_ENCODE_H

#include <optional>
#include <string>

#include "campaign/campaign_engines.h"

// What seqmeter-campaign encode is asked for, beside run's settings.
struct CampaignEncodeSettings {
    CampaignRunSettings run;  // its manifest is the one encode writes
    std::string sequences;
    std::string configs;
    int encoderThreads = 1;  // -T: {threads}
    std::optional<std::string> anchor;
};

// seqmeter-campaign encode: encodes every sequence with every
// configuration at every point, one job each on the engine; writes
// OUT/manifest.csv of the encodes made; measures them as run does and
// writes the table. Failed encodes join the measuring's failures in
// OUT/failed.json, and end the run with status 255.
void RunEncodeCampaign(const CampaignEncodeSettings& settings);

#endif
