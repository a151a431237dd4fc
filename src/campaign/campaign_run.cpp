#include "campaign/campaign_run.h"

#include <cstdio>

#include "campaign/files/campaign_locks.h"
#include "campaign/files/manifest.h"
#include "campaign/files/out_layout.h"
#include "campaign/measure/measuring.h"
#include "common/settings.h"

namespace {

// A column the campaign does not read is most likely a misspelt optional
// one, whose settings would be dropped without a word.
void WarnOfUnknownColumns(const Manifest& manifest)
{
    for (const std::string& column : manifest.unknownColumns)
        std::fprintf(stderr, "Manifest %s: column %s is not one seqmeter-campaign reads\n", manifest.path.c_str(),
                     column.c_str());
}

}  // namespace

void RunCampaign(const CampaignRunSettings& settings)
{
    const OutLayout layout(settings.out);
    const Manifest manifest = ReadManifest(settings.manifest);
    WarnOfUnknownColumns(manifest);
    if (!MakeFolder(layout.Out()))
        ErrorExit("Can't make folder " + layout.Out());
    HoldCampaignLock(layout);
    const MeasuredCampaign measured = MeasureCampaign(settings, manifest);
    WriteFailures(layout, measured.failed);
    EndOnFailures(layout, measured.lost, measured.failed.size());
}
