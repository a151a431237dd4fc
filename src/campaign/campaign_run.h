#ifndef SEQMETER_CAMPAIGN_CAMPAIGN_RUN_H
#define SEQMETER_CAMPAIGN_CAMPAIGN_RUN_H

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "campaign/campaign_engines.h"
#include "campaign/manifest.h"

// seqmeter-campaign run: checks the manifest, takes OUT's lock, runs every
// sequence's job on the engine and gathers their failures into
// OUT/failed.json. Ends the run with status 255 where any encode or job
// failed.
void RunCampaign(const CampaignRunSettings& settings);

// Makes a folder, or finds it there; false where neither.
bool MakeFolder(const std::string& path);

// One run on one OUT at a time: the lock (its descriptor) goes with the
// process, which ends its jobs before it ends.
int HoldCampaignLock(const std::string& out);

// What measuring found: each failed encode, and the jobs that left no
// status.
struct MeasuredCampaign {
    nlohmann::ordered_json failed;
    std::vector<std::string> lost;
};

// Runs every sequence's measuring job on the engine, the lock held.
MeasuredCampaign MeasureCampaign(const CampaignRunSettings& settings, const Manifest& manifest);

// OUT/failed.json, its entries sorted whichever engine ran them.
void WriteFailures(const std::string& out, nlohmann::ordered_json failed);

// Ends the run with status 255 where a job was lost or an encode failed.
void EndOnFailures(const std::string& out, const std::vector<std::string>& lost, size_t failures);

// Writes OUT/manifest.csv, the manifest's bytes, and OUT/campaign.json,
// where the manifest is: the table reads the copy and opens its files from
// there. Each job writes them too, so that a campaign run by any engine has
// its table.
void WriteManifestCopy(const std::string& manifest, const std::string& out);

#endif
