#ifndef SEQMETER_CAMPAIGN_ENCODE_ENCODING_H
#define SEQMETER_CAMPAIGN_ENCODE_ENCODING_H

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "campaign/encode/encode_inputs.h"
#include "campaign/engines/engines.h"
#include "campaign/files/out_layout.h"

// What seqmeter-campaign encode is asked for, beside run's settings.
struct CampaignEncodeSettings {
    CampaignRunSettings run;  // its manifest is the one encode writes
    std::string sequences;
    std::string configs;
    int encoderThreads = 1;  // -T: {threads}
    std::optional<std::string> anchor;
};

// Runs every encode's job on the engine, OUT's lock held; on this machine
// each is a child of this run, which has read the inputs and hashed each
// original once.
void RunEncodes(const CampaignEncodeSettings& settings, const EncodeInputs& inputs);

// Each encode's failure, as run's failures are written, with its log's last
// lines; the encodes that were made.
nlohmann::ordered_json GatherEncodeFailures(const OutLayout& layout, const EncodeInputs& inputs,
                                            std::vector<bool>& made);

// OUT/manifest.csv of the encodes made: paths relative to OUT.
void WriteEncodesManifest(const OutLayout& layout, const EncodeInputs& inputs, const std::vector<bool>& made);

#endif
