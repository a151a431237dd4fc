#ifndef SEQMETER_CAMPAIGN_MEASURE_CAMPAIGN_REPORTS_H
#define SEQMETER_CAMPAIGN_MEASURE_CAMPAIGN_REPORTS_H

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "campaign/files/manifest.h"
#include "campaign/files/out_layout.h"

// One encode's report as the table reads it: its summary and metrics (the
// frames dropped), and what changed since it was measured.
struct CampaignReport {
    nlohmann::json document;
    std::string changed;  // empty where its inputs are as it records them, else why not (ChangedInput)
};

// A campaign's reports, each file read and checked against its inputs once
// however many cells need it.
class CampaignReports {
public:
    explicit CampaignReports(OutLayout layout) : layout_(std::move(layout)) {}

    // The encode's report, or null where there is none. Ends the run, naming
    // the file and what is wrong, for one that is not what seqmeter-campaign
    // writes: not JSON, no summary or campaign record, metrics that are not
    // a list of names.
    const CampaignReport* Of(const CampaignSequence& sequence, const CampaignEncode& encode);

private:
    OutLayout layout_;
    std::map<std::string, std::optional<CampaignReport>> reports_;
};

#endif
