#include "campaign/campaign_encode.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <sys/file.h>

#include "campaign/campaign_table.h"
#include "campaign/encode/encode_inputs.h"
#include "campaign/files/campaign_locks.h"
#include "campaign/files/manifest.h"
#include "campaign/files/out_layout.h"
#include "campaign/measure/measuring.h"
#include "common/settings.h"

void RunEncodeCampaign(const CampaignEncodeSettings& settings)
{
    const OutLayout layout(settings.run.out);
    const EncodeInputs inputs = ReadEncodeInputs(settings.sequences, settings.configs, std::nullopt, settings.ladder);
    TellRoundedRungs(inputs);
    if (settings.anchor.has_value() &&
        std::none_of(inputs.configs.begin(), inputs.configs.end(),
                     [&](const EncodeConfig& config) { return config.name == *settings.anchor; }))
        ErrorExit("Configurations " + settings.configs + " have no config " + *settings.anchor + " for -a");
    if (!MakeFolder(layout.Out()))
        ErrorExit("Can't make folder " + layout.Out());
    const int lock = HoldCampaignLock(layout);
    RunEncodes(settings, inputs);
    std::vector<bool> made;
    nlohmann::ordered_json failed = GatherEncodeFailures(layout, inputs, made);
    // Each sequence was measured as its encodes were made; a sequence whose
    // measuring left no status is measured now.
    const std::vector<bool> measured = AdoptMeasuringAsMade(layout, inputs, made);
    std::vector<std::string> lost;
    const bool anyMade = std::find(made.begin(), made.end(), true) != made.end();
    if (anyMade) {
        WriteEncodesManifest(layout, inputs, made);
        CampaignRunSettings run = settings.run;
        run.manifest = layout.ManifestCopy();
        MeasuredCampaign result = MeasureCampaign(run, ReadManifest(run.manifest), measured);
        RecordPlannedConfigs(layout, inputs);
        for (auto& failure : result.failed)
            failed.push_back(failure);
        lost = result.lost;
    }
    const size_t failures = failed.size();
    WriteFailures(layout, std::move(failed));
    // A config whose encodes all failed keeps its rows, each cell n/a with why.
    if (lost.empty() && anyMade && inputs.configs.size() >= 2) {
        // The table reads under a shared lock: this run keeps its own, shared.
        flock(lock, LOCK_SH);
        TableSettings table;
        table.out = layout.Out();
        table.anchor = settings.anchor.value_or(inputs.configs[0].name);
        RunCampaignTable(table);
    }
    EndOnFailures(layout, lost, failures);
}
