#ifndef SEQMETER_CAMPAIGN_PAGE_CAMPAIGN_PAGE_H
#define SEQMETER_CAMPAIGN_PAGE_CAMPAIGN_PAGE_H

#include <optional>
#include <string>
#include <vector>

// seqmeter-campaign page: OUT/index.html, one file that opens offline (its
// script, styles and data inside): the BD-rate table of every method and
// range, each sequence's RD curves, each encode's per-frame quality, and
// the campaign's facts.
struct PageSettings {
    std::string out;
    std::optional<std::string> anchor;
    std::vector<std::string> methods = {"pchip"};
};

void RunCampaignPage(const PageSettings& settings);

#endif
