#include "campaign/sheets/summary_markdown.h"

#include <algorithm>
#include <cstdio>

namespace {

const char* const kHeadlines[] = {"PSNR_Y", "PSNR_YUV", "SSIM", "VMAF"};

// Markdown's own characters in a name, escaped so that a table cell stays one.
std::string Escaped(const std::string& text)
{
    std::string escaped;
    for (const char c : text) {
        if (std::string("\\|*_`[]<>#").find(c) != std::string::npos)
            escaped += '\\';
        escaped += c == '\n' || c == '\r' ? ' ' : c;
    }
    return escaped;
}

std::string TwoDecimals(const SummaryStats& stats)
{
    if (!stats.average)
        return "n/a";
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", *stats.average);
    return text;
}

}  // namespace

std::string SummaryMarkdown(const std::vector<SummaryBlock>& blocks, const std::string& anchor, size_t sequences,
                            CtcSource source)
{
    std::vector<const SummaryBlock*> whole;
    for (const SummaryBlock& block : blocks)
        if (block.range == "all" && (whole.empty() || block.method == whole.front()->method))
            whole.push_back(&block);
    std::string text = "## BD-rate (%) against " + Escaped(anchor) + "\n\n";
    if (whole.empty())
        return text + "No configuration to compare with the anchor.\n";
    std::vector<size_t> headlines;
    for (const char* name : kHeadlines)
        for (size_t c = 0; c < whole.front()->columns.size(); ++c)
            if (whole.front()->columns[c].name == name)
                headlines.push_back(c);
    text += "Anchor **" + Escaped(anchor) + "**, method " + whole.front()->method + ", the set of " +
            std::to_string(sequences) + " sequence" + (sequences == 1 ? "" : "s") + "; " +
            Escaped(CtcSourceNote(source)) + ". Negative is better.\n\n";
    text += "| Config | Class |";
    std::string rule = "|---|---|";
    for (const size_t c : headlines) {
        text += " " + whole.front()->columns[c].name + " |";
        rule += "---:|";
    }
    text += "\n" + rule + "\n";
    for (const SummaryBlock* block : whole) {
        // Overall first: it is what a reader looks for.
        std::vector<size_t> order = {block->rows.size() - 1};
        for (size_t r = 0; r + 1 < block->rows.size(); ++r)
            order.push_back(r);
        for (const size_t r : order) {
            const std::string row = r + 1 == block->rows.size() ? "**Overall**" : Escaped(block->rows[r]);
            text += "| " + Escaped(block->config) + " | " + row + " |";
            for (const size_t c : headlines) {
                text += ' ';
                text += TwoDecimals(block->stats[r][c]);
                text += " |";
            }
            text += "\n";
        }
    }
    bool gaps = false;
    for (const SummaryBlock* block : whole)
        for (const auto& [sequence, reason] : block->gaps) {
            if (!gaps)
                text += "\nSequences without a BD-rate:\n\n";
            gaps = true;
            text += "- " + Escaped(sequence) + " (" + Escaped(block->config) + "): " + Escaped(reason) + "\n";
        }
    return text;
}
