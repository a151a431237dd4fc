#ifndef SEQMETER_CAMPAIGN_CAMPAIGN_REPORTS_H
#define SEQMETER_CAMPAIGN_CAMPAIGN_REPORTS_H

#include <map>
#include <nlohmann/json.hpp>
#include <string>

// A campaign's reports as the table reads them: each file read once however
// many cells need it, its summary and metrics kept, its frames dropped.
class CampaignReports {
public:
    // The report at path, or null where there is none. Ends the run, naming
    // the file and what is wrong, for one that is not what seqmeter-campaign
    // writes: not JSON, no summary or campaign record, metrics that are not
    // a list of names.
    const nlohmann::json* Of(const std::string& path);

private:
    std::map<std::string, nlohmann::json> reports_;
};

#endif
