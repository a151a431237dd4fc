#include "align/align_path.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kUnreachable = std::numeric_limits<double>::infinity();

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

struct FrameCosts {
    std::vector<double> match;  // per original of the band
};

// The mean squared error a PSNR is taken of, floored as the PSNR floors it.
double Decibels(double mse)
{
    return 10 * std::log10(mse > 0 ? mse : 0.00001);
}

std::vector<FrameCosts> MatchCosts(const AlignSearch& search)
{
    const double samples = static_cast<double>(search.format.frameBytes / search.format.bytesPerSample);
    std::vector<double> ratios;
    for (const RecMatches& matches : search.frames) {
        size_t best = 0;
        for (size_t i = 1; i < matches.exactSse.size(); ++i)
            if (matches.exactSse[i] < matches.exactSse[best])
                best = i;
        const double mse = static_cast<double>(matches.exactSse[best]) / samples;
        const double reduced = matches.reduced[static_cast<size_t>(matches.exactOrg[best] - matches.first)];
        if (reduced > 0)
            ratios.push_back(mse / reduced);
    }
    const double scale = ratios.empty() ? 1.0 : Median(ratios);
    std::vector<FrameCosts> costs(search.frames.size());
    for (size_t r = 0; r < search.frames.size(); ++r) {
        const RecMatches& matches = search.frames[r];
        Uint128 closestSse = matches.exactSse.front();
        for (const Uint128 sse : matches.exactSse)
            closestSse = sse < closestSse ? sse : closestSse;
        const double closest = static_cast<double>(closestSse) / samples;
        costs[r].match.resize(matches.reduced.size());
        for (size_t i = 0; i < matches.reduced.size(); ++i) {
            Uint128 sse = 0;
            const int64_t k = matches.first + static_cast<int64_t>(i);
            // An estimate never undercuts what was measured: the short list
            // holds the closest by the reduced copies.
            costs[r].match[i] = Decibels(ExactSse(matches, k, sse) ? static_cast<double>(sse) / samples
                                                                   : std::max(matches.reduced[i] * scale, closest));
        }
    }
    return costs;
}

}  // namespace

AlignPath FindAlignPath(const AlignSearch& search, int64_t window, double penalty)
{
    AlignPath path;
    const std::vector<FrameCosts> costs = MatchCosts(search);
    // A penalty of 0 still lets +1 win every tie.
    path.penalty = penalty;

    const size_t frames = search.frames.size();
    std::vector<std::vector<double>> total(frames);
    std::vector<std::vector<int64_t>> from(frames);
    total[0] = costs[0].match;
    from[0].assign(total[0].size(), -1);
    for (size_t r = 1; r < frames; ++r) {
        const RecMatches& before = search.frames[r - 1];
        const RecMatches& now = search.frames[r];
        total[r].assign(now.reduced.size(), kUnreachable);
        from[r].assign(now.reduced.size(), -1);
        int64_t cheapestBefore = 0;
        for (size_t j = 1; j < total[r - 1].size(); ++j)
            if (total[r - 1][j] < total[r - 1][static_cast<size_t>(cheapestBefore)])
                cheapestBefore = static_cast<int64_t>(j);
        for (size_t i = 0; i < now.reduced.size(); ++i) {
            const int64_t k = now.first + static_cast<int64_t>(i);
            // The +1 step first, so that it wins a tie.
            double best = kUnreachable;
            int64_t bestFrom = -1;
            const int64_t plusOne = k - 1 - before.first;
            if (plusOne >= 0 && plusOne < static_cast<int64_t>(total[r - 1].size())) {
                best = total[r - 1][static_cast<size_t>(plusOne)];
                bestFrom = plusOne;
            }
            for (int64_t j = 0; j < static_cast<int64_t>(total[r - 1].size()); ++j) {
                const int64_t step = k - (before.first + j);
                if (step < 0 || step > window || step == 1)
                    continue;
                const double candidate = total[r - 1][static_cast<size_t>(j)] + path.penalty;
                if (candidate < best) {
                    best = candidate;
                    bestFrom = j;
                }
            }
            if (bestFrom < 0 && k >= before.first + cheapestBefore) {
                // Out of every window: the content jumped further than a
                // window; the cheapest frame before goes on at twice the cost.
                best = total[r - 1][static_cast<size_t>(cheapestBefore)] + 2 * path.penalty;
                bestFrom = cheapestBefore;
            }
            if (bestFrom >= 0) {
                total[r][i] = best + costs[r].match[i];
                from[r][i] = bestFrom;
            }
        }
        if (std::all_of(from[r].begin(), from[r].end(), [](int64_t j) { return j < 0; })) {
            // Every original of the band lies behind every way here: keep
            // the cheapest before, as a repeat, rather than go back.
            total[r].assign(now.reduced.size(), kUnreachable);
            const int64_t k = before.first + cheapestBefore;
            const int64_t at = std::clamp<int64_t>(k - now.first, 0, static_cast<int64_t>(now.reduced.size()) - 1);
            total[r][static_cast<size_t>(at)] =
                total[r - 1][static_cast<size_t>(cheapestBefore)] + path.penalty + costs[r].match[static_cast<size_t>(at)];
            from[r][static_cast<size_t>(at)] = cheapestBefore;
        }
    }
    size_t end = 0;
    for (size_t i = 1; i < total[frames - 1].size(); ++i)
        if (total[frames - 1][i] < total[frames - 1][end])
            end = i;
    path.org.assign(frames, 0);
    int64_t state = static_cast<int64_t>(end);
    for (size_t r = frames; r-- > 0;) {
        path.org[r] = search.frames[r].first + state;
        state = from[r][static_cast<size_t>(state)];
    }
    return path;
}
