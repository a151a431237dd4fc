/*
 * Reads the report files of a campaign's encodes on demand and keeps the parts the table needs. Of
 * works out an encode's path, and on first request parses the file, has ReportFault judge its
 * shape and stores a reduced copy in reports_, along with what ChangedInput finds; later requests
 * are served from that map.
 */
#include "campaign/campaign_reports.h"

#include <cerrno>
#include <fstream>

#include "campaign/campaign_job.h"
#include "campaign/input_record.h"
#include "common/settings.h"

namespace {

// What is wrong with a report, or empty where it is sound for the table.
std::string ReportFault(const nlohmann::json& report)
{
    // The order matters: each test makes the lookups of the next ones valid, as reading a missing
    // key of a const object is undefined in this library.
    if (report.is_discarded())
        return "it is not JSON";
    if (!report.is_object() || !report.contains("summary") || !report["summary"].is_object())
        return "it has no summary";
    if (!report["summary"].contains("campaign") || !report["summary"]["campaign"].is_object())
        return "its summary has no campaign record";
    if (!report.contains("metrics") || !report["metrics"].is_array())
        return "it has no list of metrics";
    for (const nlohmann::json& metric : report["metrics"])
        if (!metric.is_string())
            return "its metrics are not a list of names";
    return "";
}

}  // namespace

const CampaignReport* CampaignReports::Of(const CampaignSequence& sequence, const CampaignEncode& encode)
{
    const std::string path = ReportPath(out_, sequence, encode);
    auto found = reports_.find(path);
    if (found == reports_.end()) {
        std::optional<CampaignReport> kept;
        std::ifstream stream(path, std::ios::binary);
        if (stream) {
            // With exceptions off, bad JSON gives a discarded value, which ReportFault tests
            // first.
            const nlohmann::json report = nlohmann::json::parse(stream, nullptr, false);
            const std::string fault = ReportFault(report);
            if (!fault.empty())
                ErrorExit("Report " + path + " is not one seqmeter-campaign wrote: " + fault);
            kept.emplace();
            kept->document["summary"] = report["summary"];
            kept->document["metrics"] = report["metrics"];
            kept->document["format"] = report.value("format", nlohmann::json());
            kept->changed = ChangedInput(report["summary"]["campaign"], sequence, encode);
        } else if (errno != ENOENT) {
            // Only a missing file counts as no report; one that is there but cannot be opened ends
            // the run.
            ErrorExit("Can't read file " + path);
        }
        // An absence is stored too, as an empty optional, so the file is not looked for again.
        found = reports_.emplace(path, std::move(kept)).first;
    }
    // A map's elements do not move when others are added, so the pointer holds while this object
    // lives.
    return found->second.has_value() ? &*found->second : nullptr;
}
