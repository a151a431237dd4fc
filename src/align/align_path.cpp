/*
 * Builds the cheapest map one row per frame: Begin fixes the sample count that turns summed errors
 * into means, and each Add appends to firsts_, total_ and from_ together. An index in a row names
 * an original only once that row's firsts_ is added. StillPossible and Finish follow from_
 * backwards from the last row, so both need at least one Add before them.
 */
#include "align/align_path.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kUnreachable = std::numeric_limits<double>::infinity();

// The mean squared error a PSNR is taken of, floored as the PSNR floors it.
double Decibels(double mse)
{
    // An exact match would give minus infinity and swamp every sum; the floor makes it -50 dB.
    return 10 * std::log10(mse > 0 ? mse : 0.00001);
}

// The lowest index wins a tie, so the earliest original does.
size_t Cheapest(const std::vector<double>& totals)
{
    size_t cheapest = 0;
    for (size_t j = 1; j < totals.size(); ++j)
        if (totals[j] < totals[cheapest])
            cheapest = j;
    return cheapest;
}

}  // namespace

void RunningMedian::Add(double value)
{
    // Keeps low_ equal in size to high_ or one larger. One new value upsets that by one at most,
    // so a single move restores it.
    if (low_.empty() || value <= low_.top())
        low_.push(value);
    else
        high_.push(value);
    if (low_.size() > high_.size() + 1) {
        high_.push(low_.top());
        low_.pop();
    } else if (high_.size() > low_.size()) {
        low_.push(high_.top());
        high_.pop();
    }
}

double RunningMedian::Median() const
{
    // Needs at least one value. With 1, 2, 4 and 8 the tops are 2 and 4, and the median is 3.
    return low_.size() > high_.size() ? low_.top() : (low_.top() + high_.top()) / 2;
}

AlignPathBuilder::AlignPathBuilder(int64_t window, double penalty) : window_(window), penalty_(penalty)
{
}

void AlignPathBuilder::Begin(const FrameFormat& format)
{
    samples_ = static_cast<double>(format.frameBytes / format.bytesPerSample);
}

void AlignPathBuilder::Add(const RecMatches& matches)
{
    // The short list must not be empty, and its originals must lie in the band, as they index
    // reduced below.
    size_t best = 0;
    for (size_t i = 1; i < matches.exactSse.size(); ++i)
        if (matches.exactSse[i] < matches.exactSse[best])
            best = i;
    const double closest = static_cast<double>(matches.exactSse[best]) / samples_;
    const double reducedOfClosest = matches.reduced[static_cast<size_t>(matches.exactOrg[best] - matches.first)];
    // A zero distance has no ratio, so such a frame leaves the median as it was.
    if (reducedOfClosest > 0)
        ratios_.Add(closest / reducedOfClosest);
    // With a median of 1.5 and a closest mean error of 6, a reduced distance of 3 gives 4.5 and is
    // raised to 6.
    const double scale = ratios_.Empty() ? 1.0 : ratios_.Median();
    std::vector<double> cost(matches.reduced.size());
    for (size_t i = 0; i < matches.reduced.size(); ++i) {
        Uint128 sse = 0;
        const int64_t k = matches.first + static_cast<int64_t>(i);
        // An estimate never undercuts what was measured: the short list
        // holds the closest by the reduced copies.
        cost[i] = Decibels(ExactSse(matches, k, sse) ? static_cast<double>(sse) / samples_
                                                     : std::max(matches.reduced[i] * scale, closest));
    }

    const size_t r = firsts_.size();
    firsts_.push_back(matches.first);
    // Every original of the first band is a free start; -1 marks that nothing comes before.
    if (r == 0) {
        total_.push_back(cost);
        from_.emplace_back(cost.size(), -1);
        return;
    }
    // A reference into total_, good only until the push_back at the end, which may move the rows.
    const std::vector<double>& before = total_[r - 1];
    const int64_t beforeFirst = firsts_[r - 1];
    std::vector<double> total(cost.size(), kUnreachable);
    std::vector<int64_t> from(cost.size(), -1);
    const auto cheapestBefore = static_cast<int64_t>(Cheapest(before));
    for (size_t i = 0; i < cost.size(); ++i) {
        const int64_t k = matches.first + static_cast<int64_t>(i);
        // The +1 step first, so that it wins a tie.
        double bestTotal = kUnreachable;
        int64_t bestFrom = -1;
        const int64_t plusOne = k - 1 - beforeFirst;
        if (plusOne >= 0 && plusOne < static_cast<int64_t>(before.size())) {
            bestTotal = before[static_cast<size_t>(plusOne)];
            bestFrom = plusOne;
        }
        for (int64_t j = 0; j < static_cast<int64_t>(before.size()); ++j) {
            const int64_t step = k - (beforeFirst + j);
            // With a window of 3, original 10 is reached here from 7, 8 or 10; 9 was taken above
            // without penalty.
            if (step < 0 || step > window_ || step == 1)
                continue;
            const double candidate = before[static_cast<size_t>(j)] + penalty_;
            // Strictly less, so equal paid steps keep the earliest original.
            if (candidate < bestTotal) {
                bestTotal = candidate;
                bestFrom = j;
            }
        }
        if (bestFrom < 0 && k >= beforeFirst + cheapestBefore) {
            // Out of every window: the content jumped further than a
            // window; the cheapest frame before goes on at twice the cost.
            bestTotal = before[static_cast<size_t>(cheapestBefore)] + 2 * penalty_;
            bestFrom = cheapestBefore;
        }
        if (bestFrom >= 0) {
            total[i] = bestTotal + cost[i];
            from[i] = bestFrom;
        }
    }
    if (std::all_of(from.begin(), from.end(), [](int64_t j) { return j < 0; })) {
        // Every original of the band lies behind every way here: keep the
        // cheapest before, as a repeat, rather than go back.
        const int64_t k = beforeFirst + cheapestBefore;
        const int64_t at = std::clamp<int64_t>(k - matches.first, 0, static_cast<int64_t>(cost.size()) - 1);
        total[static_cast<size_t>(at)] =
            before[static_cast<size_t>(cheapestBefore)] + penalty_ + cost[static_cast<size_t>(at)];
        from[static_cast<size_t>(at)] = cheapestBefore;
    }
    total_.push_back(std::move(total));
    from_.push_back(std::move(from));
}

// The result is in ascending order, and each frame added can only narrow it. For the last frame
// itself the loop does not run, and every original with a finite total is returned.
std::vector<int64_t> AlignPathBuilder::StillPossible(int64_t r) const
{
    // Every way that reaches the last frame, followed back to frame r.
    const size_t last = firsts_.size() - 1;
    std::vector<char> reached(total_[last].size(), 0);
    for (size_t i = 0; i < total_[last].size(); ++i)
        reached[i] = total_[last][i] < kUnreachable;
    for (size_t f = last; f > static_cast<size_t>(r); --f) {
        std::vector<char> before(total_[f - 1].size(), 0);
        for (size_t i = 0; i < reached.size(); ++i)
            if (reached[i] && from_[f][i] >= 0)
                before[static_cast<size_t>(from_[f][i])] = 1;
        // Ways that share a predecessor merge into one flag here.
        reached = std::move(before);
    }
    std::vector<int64_t> originals;
    for (size_t i = 0; i < reached.size(); ++i)
        if (reached[i])
            originals.push_back(firsts_[static_cast<size_t>(r)] + static_cast<int64_t>(i));
    return originals;
}

AlignPath AlignPathBuilder::Finish() const
{
    AlignPath path;
    path.penalty = penalty_;
    const size_t frames = firsts_.size();
    path.org.assign(frames, 0);
    int64_t state = static_cast<int64_t>(Cheapest(total_[frames - 1]));
    // The test comes before the decrement, so the unsigned r runs down to 0 and stops.
    for (size_t r = frames; r-- > 0;) {
        path.org[r] = firsts_[r] + state;
        // With bands from 10 and 11, state 2 in the second is original 13; its +1 predecessor is
        // state 2 in the first, original 12. At frame 0 this reads -1, which is not used again.
        state = from_[r][static_cast<size_t>(state)];
    }
    return path;
}
