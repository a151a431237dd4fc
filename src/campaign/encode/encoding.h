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
    std::string ladderText;  // -L, as given; empty without a ladder
    std::vector<LadderStep> ladder;
};

// Says on standard error which rungs of the ladder were rounded down.
void TellRoundedRungs(const EncodeInputs& inputs);

// Runs every encode's job on the engine, OUT's lock held; on this machine
// each is a child of this run, which has read the inputs and hashed each
// original once, and each made encode is measured by a child of its own as
// soon as it has ended.
void RunEncodes(const CampaignEncodeSettings& settings, const EncodeInputs& inputs);

// The jobs that measure each encode once it is made, as its sequence's job
// of the manifest written after would: its report is the same bytes, which
// that job then finds current.
std::vector<FollowingJob> MeasuringAsMade(const CampaignEncodeSettings& settings, const EncodeInputs& inputs);

// In an encode's own job (a Slurm task), once it is made: measures it as
// MeasuringAsMade's job would, on the more of -t and -T threads.
void MeasureTaskEncode(const CampaignEncodeSettings& settings, const EncodeInputs& inputs, size_t index);

// Once the encodes are all made (made: which were): the statuses of each
// sequence's encodes' jobs become its sequence's, under the index of the
// manifest of the made encodes, and their rows go. The sequences, by that
// index, whose every encode's job left a whole status.
std::vector<bool> AdoptMeasuringAsMade(const OutLayout& layout, const EncodeInputs& inputs,
                                       const std::vector<bool>& made);

// Each encode's failure, as run's failures are written, with its log's last
// lines; the encodes that were made.
nlohmann::ordered_json GatherEncodeFailures(const OutLayout& layout, const EncodeInputs& inputs,
                                            std::vector<bool>& made);

// The configurations file's order of the configs, in OUT/campaign.json:
// the manifest of what was made lacks a config whose encodes all failed,
// and a table takes its anchor and columns in this order.
void RecordPlannedConfigs(const OutLayout& layout, const EncodeInputs& inputs);

// OUT/manifest.csv of the encodes made: paths relative to OUT.
void WriteEncodesManifest(const OutLayout& layout, const EncodeInputs& inputs, const std::vector<bool>& made);

#endif
