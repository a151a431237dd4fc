/*
 * Renders the BD-rate summary as one Markdown table, followed by a list of the sequences its
 * averages lack. SummaryMarkdown first picks the blocks of one range and one method, then the
 * headline columns those blocks have, and writes a row per class with Overall on top. LeftOut goes
 * over the same blocks and columns, so the list explains just the averages shown. Names and
 * reasons pass through Escaped on their way into the text.
 */
#include "campaign/sheets/summary_markdown.h"

#include <algorithm>
#include <cstdio>

namespace {

// Their order here is the order of the table's columns; one the blocks lack is passed over.
const char* const kHeadlines[] = {"PSNR_Y", "PSNR_YUV", "SSIM", "VMAF"};

// Markdown's own characters in a name, escaped so that a table cell stays one.
std::string Escaped(const std::string& text)
{
    std::string escaped;
    for (const char c : text) {
        if (std::string("\\|*_`[]<>#").find(c) != std::string::npos)
            escaped += '\\';
        // A line break would end the table's row, so it becomes a space; "A|B" comes out as
        // "A\|B".
        escaped += c == '\n' || c == '\r' ? ' ' : c;
    }
    return escaped;
}

// An average to 2 decimals, with how many sequences it is of where some
// have none, as the table gives it.
std::string TwoDecimals(const SummaryStats& stats)
{
    // No sequence gave a figure, so there is no average to round.
    if (!stats.average)
        return "n/a";
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", *stats.average);
    // An average of -3.456 over 4 of 5 sequences reads "-3.46 (4 of 5)"; with all 5 it is just
    // "-3.46".
    if (stats.success < stats.count)
        return std::string(text) + " (" + std::to_string(stats.success) + " of " + std::to_string(stats.count) + ")";
    return text;
}

// Every sequence a shown average left out, and why: once for the sequence
// where every column it lacks lacks it for one reason, else once a column.
std::string LeftOut(const std::vector<const SummaryBlock*>& whole, const std::vector<std::string>& shown)
{
    const auto isShown = [&](const SummaryGap& gap) {
        return std::find(shown.begin(), shown.end(), gap.column) != shown.end();
    };
    std::string text;
    for (const SummaryBlock* block : whole) {
        // Each sequence once, in the order of its first shown gap, so that its gaps can be judged
        // together below.
        std::vector<std::string> sequences;
        for (const SummaryGap& gap : block->gaps)
            if (isShown(gap) && std::find(sequences.begin(), sequences.end(), gap.sequence) == sequences.end())
                sequences.push_back(gap.sequence);
        for (const std::string& sequence : sequences) {
            std::vector<const SummaryGap*> gaps;
            for (const SummaryGap& gap : block->gaps)
                if (gap.sequence == sequence && isShown(gap))
                    gaps.push_back(&gap);
            // gaps holds at least one entry, since the sequence was taken from a shown gap, so
            // gaps[0] is there to compare with.
            const bool oneReason = std::all_of(gaps.begin(), gaps.end(),
                                               [&](const SummaryGap* gap) { return gap->reason == gaps[0]->reason; });
            for (const SummaryGap* gap : gaps) {
                text += "- " + Escaped(sequence) + " (" + Escaped(block->config) +
                        (oneReason ? "" : ", " + gap->column) + "): " + Escaped(gap->reason) + "\n";
                // One reason for PSNR_Y and VMAF alike gives one line without a column; two
                // different reasons give two lines, each naming its column.
                if (oneReason)
                    break;
            }
        }
    }
    return text.empty() ? "" : "\nSequences an average left out:\n\n" + text;
}

}  // namespace

std::string SummaryMarkdown(const std::vector<SummaryBlock>& blocks, const std::string& anchor, size_t sequences,
                            const std::string& note)
{
    // The whole range's blocks, or a ladder's hulls'.
    const bool ladder = std::any_of(blocks.begin(), blocks.end(), [](const SummaryBlock& block) {
        return block.range == "hull";
    });
    // Pointers into blocks, good for this call. The first block of the wanted range settles the
    // method, and blocks of other methods are dropped, so a config isn't listed once per method.
    std::vector<const SummaryBlock*> whole;
    for (const SummaryBlock& block : blocks)
        if (block.range == (ladder ? "hull" : "all") && (whole.empty() || block.method == whole.front()->method))
            whole.push_back(&block);
    std::string text = "## BD-rate (%) against " + Escaped(anchor) + "\n\n";
    if (whole.empty())
        return text + "No configuration to compare with the anchor.\n";
    // Positions found in the first block and used on every other, so all blocks of the method must
    // hold the same columns in the same order.
    std::vector<size_t> headlines;
    for (const char* name : kHeadlines)
        for (size_t c = 0; c < whole.front()->columns.size(); ++c)
            if (whole.front()->columns[c].name == name)
                headlines.push_back(c);
    text += "Anchor **" + Escaped(anchor) + "**, method " + whole.front()->method +
            (ladder ? ", between the convex hulls of every rung's points" : "") + ", the set of " +
            std::to_string(sequences) + " sequence" + (sequences == 1 ? "" : "s") + "; " +
            Escaped(note) + ". Negative is better.\n\n";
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
    // Only the columns in the table count as shown: a gap in another column would explain no
    // number the reader sees.
    std::vector<std::string> shown;
    for (const size_t c : headlines)
        shown.push_back(whole.front()->columns[c].name);
    text += LeftOut(whole, shown);
    return text;
}
