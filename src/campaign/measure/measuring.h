#ifndef SEQMETER_CAMPAIGN_MEASURE_MEASURING_H
#define SEQMETER_CAMPAIGN_MEASURE_MEASURING_H

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "campaign/engines/engines.h"
#include "campaign/files/manifest.h"
#include "campaign/files/out_layout.h"

// What measuring found: each failed encode, and the jobs that left no
// status.
struct MeasuredCampaign {
    nlohmann::ordered_json failed;
    std::vector<std::string> lost;
};

// The measuring jobs of run: one per sequence, `seqmeter-campaign job`.
CampaignJobs MeasuringJobs(const CampaignRunSettings& settings, size_t count);

// Runs every sequence's measuring job on the engine, the lock held; those
// of the sequences measured already (their statuses written) are left out.
MeasuredCampaign MeasureCampaign(const CampaignRunSettings& settings, const Manifest& manifest,
                                 const std::vector<bool>& measured = {});

// OUT/failed.json, its entries sorted whichever engine ran them.
void WriteFailures(const OutLayout& layout, nlohmann::ordered_json failed);

// Ends the run with status 255 where a job was lost or an encode failed.
void EndOnFailures(const OutLayout& layout, const std::vector<std::string>& lost, size_t failures);

// Writes OUT/manifest.csv, the manifest's bytes, and OUT/campaign.json,
// where the manifest is: the table reads the copy and opens its files from
// there. Each job writes them too, so that a campaign run by any engine has
// its table.
void WriteManifestCopy(const std::string& manifest, const OutLayout& layout);

#endif
