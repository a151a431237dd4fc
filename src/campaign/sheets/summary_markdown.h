#ifndef SEQMETER_CAMPAIGN_SHEETS_SUMMARY_MARKDOWN_H
#define SEQMETER_CAMPAIGN_SHEETS_SUMMARY_MARKDOWN_H

#include <string>
#include <vector>

#include "campaign/sheets/class_summary.h"
#include "campaign/sheets/ctc_rows.h"

// OUT/summary.md: for a pull request, the whole range's average BD-rates of
// the headline columns (PSNR_Y, PSNR_YUV, SSIM, VMAF where measured) per
// tested config, by class and over the set, as a GitHub-flavoured Markdown
// table of 2 decimals; a line naming the anchor, the method and the set;
// the sequences an average left out, and why. note says what the numbers are.
std::string SummaryMarkdown(const std::vector<SummaryBlock>& blocks, const std::string& anchor, size_t sequences,
                            const std::string& note);

#endif
