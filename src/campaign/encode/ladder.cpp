/*
 * Turns the text of a ladder into steps and the steps into frame sizes for a given sequence.
 * CheckedLadder runs once on the text and ends the run on a bad step; RungsOf then works per
 * sequence, as the sizes depend on its dimensions and chroma layout, and reports a misfit through
 * why.
 */
#include "campaign/encode/ladder.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

#include "common/settings.h"

namespace {

bool ReadRatio(const std::string& text, double& ratio)
{
    // The allowed characters keep out signs, exponents, "inf" and hexadecimal, which strtod would
    // accept. "1.5" passes; ".5", "2." and "1.2.3" don't.
    if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos || text.front() == '.' ||
        text.back() == '.' || text.find('.') != text.rfind('.'))
        return false;
    ratio = std::strtod(text.c_str(), nullptr);
    // A long enough run of digits overflows to infinity, which is refused here.
    return std::isfinite(ratio) && ratio >= 1;
}

// The chroma planes' subsampling, across and down.
void ChromaSteps(ChromaLayout layout, int64_t& across, int64_t& down)
{
    across = layout == ChromaLayout::Yuv420 || layout == ChromaLayout::Yuv422 ? 2 : 1;
    down = layout == ChromaLayout::Yuv420 ? 2 : 1;
}

}  // namespace

std::vector<LadderStep> CheckedLadder(const std::string& text)
{
    std::vector<LadderStep> ladder;
    std::istringstream items(text);
    for (std::string item; std::getline(items, item, ',');) {
        LadderStep step;
        step.text = item;
        FrameFormat size;
        if (item.find('x') != std::string::npos) {
            // The format made here only checks the size; the sequence's real layout comes in with
            // RungsOf.
            if (!ParseWidthByHeight(item, step.width, step.height) ||
                !MakeFrameFormat(step.width, step.height, ChromaLayout::Gray, 8, size))
                ErrorExit("Ladder step " + item + " is not a ratio of at least 1 or WIDTHxHEIGHT");
        } else if (!ReadRatio(item, step.ratio)) {
            ErrorExit("Ladder step " + item + " is not a ratio of at least 1 or WIDTHxHEIGHT");
        }
        ladder.push_back(step);
    }
    // getline yields no last empty item after a closing comma, so "2," is caught here. An empty
    // text is caught by the first test, before back() is called.
    if (ladder.empty() || text.back() == ',')
        ErrorExit("Ladder " + text + " has an empty step");
    return ladder;
}

std::vector<RungSize> RungsOf(const std::vector<LadderStep>& ladder, const FrameFormat& format, std::string& why)
{
    int64_t across = 1;
    int64_t down = 1;
    ChromaSteps(format.layout, across, down);
    std::vector<RungSize> rungs;
    for (const LadderStep& step : ladder) {
        int64_t width = step.width;
        int64_t height = step.height;
        // A checked ratio is at least 1, and a step given as a size leaves it 0.
        if (step.ratio > 0) {
            width = static_cast<int64_t>(std::floor(static_cast<double>(format.width) / step.ratio));
            height = static_cast<int64_t>(std::floor(static_cast<double>(format.height) / step.ratio));
        }
        RungSize rung;
        rung.width = width / across * across;
        rung.height = height / down * down;
        // 1920x1080 in 4:2:0 at ratio 8 is 240x135 and becomes 240x134, rounded. At ratio 7 the
        // fractions dropped above give 274x154, which does not count as rounded.
        rung.rounded = rung.width != width || rung.height != height;
        rung.name = std::to_string(rung.width) + "x" + std::to_string(rung.height);
        const std::string own = std::to_string(width) + "x" + std::to_string(height);
        if (rung.width == 0 || rung.height == 0) {
            why = "ladder step " + step.text + " rounds to nothing (" + own + ")";
            return {};
        }
        if (rung.width > format.width || rung.height > format.height) {
            why = "ladder step " + step.text + " (" + rung.name + ") is larger than the sequence";
            return {};
        }
        // Compared after rounding: in 4:2:0, 240x135 and 240x134 are the same rung. Rung files are
        // named by this size, so a repeat would share one file.
        for (const RungSize& before : rungs)
            if (before.name == rung.name) {
                why = "ladder step " + step.text + " is " + rung.name + ", as an earlier step is";
                return {};
            }
        rungs.push_back(rung);
    }
    return rungs;
}
