#include "align/align_search.h"

#include <algorithm>
#include <deque>
#include <numeric>

#include "align/exact_errors.h"
#include "align/frame_reads.h"
#include "align/ordered_feed.h"
#include "align/reduced_luma.h"
#include "common/worker_pool.h"
#include "input/frame_messages.h"
#include "kernels/psnr/psnr.h"

namespace {

// An original's luma, reduced.
struct OrgItem {
    ReducedLuma reduced;
};

// A reconstructed frame, located and its luma reduced; a stream's is read
// whole, as it cannot be read again.
struct RecItem {
    std::vector<uint8_t> bytes;
    LocatedFrame frame;
    ReducedLuma reduced;
};

// The originals reduced so far from first on, read in order and once each.
struct ReducedOriginals {
    OrderedFeed<OrgItem>& feed;
    std::deque<ReducedLuma> frames;
    int64_t first = 0;
    bool ended = false;
    OrgItem item;

    int64_t End() const { return first + static_cast<int64_t>(frames.size()); }

    // Reads up to original last where the file has it.
    FrameStatus ReadUpTo(int64_t last)
    {
        while (!ended && End() <= last) {
            const FrameStatus status = feed.Next(item);
            if (status.answer == FrameAnswer::NoFrame) {
                ended = true;
                break;
            }
            if (!status.Found())
                return status;
            frames.push_back(item.reduced);
        }
        return {};
    }

    void DropBefore(int64_t k)
    {
        while (first < k && !frames.empty()) {
            frames.pop_front();
            ++first;
        }
    }
};

// The reconstructed frames of the last few positions, whole, so that the
// pairs the path may yet take through them can still be measured once the
// search has moved on: a stream cannot be read again.
struct HeldFrames {
    int64_t first = 0;  // the frame number of frames.front()
    std::deque<std::vector<uint8_t>> frames;
    std::vector<std::vector<uint8_t>> spare;

    // Takes the frame's bytes and leaves in their place a buffer let go
    // before, so that no frame is copied.
    void Hold(std::vector<uint8_t>& bytes)
    {
        frames.push_back(std::move(bytes));
        bytes.clear();
        if (!spare.empty()) {
            bytes = std::move(spare.back());
            spare.pop_back();
        }
    }

    const std::vector<uint8_t>& Frame(int64_t r) const { return frames[static_cast<size_t>(r - first)]; }

    void DropFirst()
    {
        spare.push_back(std::move(frames.front()));
        frames.pop_front();
        ++first;
    }
};

// Measures frame r against every original the path may still show there
// that its short list did not hold.
FrameStatus MeasureStillPossible(const AlignPathBuilder& path, int64_t r, const HeldFrames& held,
                                 ExactErrors& exact, const FrameFormat& format, RecMatches& matches)
{
    std::vector<int64_t> unmeasured;
    for (const int64_t k : path.StillPossible(r)) {
        Uint128 sse = 0;
        if (!MeasuredSse(matches, k, sse))
            unmeasured.push_back(k);
    }
    if (unmeasured.empty())
        return {};
    std::vector<Uint128> sse;
    RecFrame rec;
    rec.bytes = held.Frame(r).data();
    const FrameStatus status = exact.Measure(format, rec, unmeasured, sse);
    if (!status.Found())
        return status;
    matches.laterOrg.insert(matches.laterOrg.end(), unmeasured.begin(), unmeasured.end());
    matches.laterSse.insert(matches.laterSse.end(), sse.begin(), sse.end());
    return {};
}

}  // namespace

// Originals a task of the reduced distances measures: one distance is too
// small a task to hand over.
constexpr int64_t kBandTask = 8;

// An original whose reduced distance is within twice the closest's (and 2
// squared sample values, for the rounding of block means) is measured.
constexpr double kReducedSlack = 2.0;

FrameStatus MeasurePair(FrameSource& org, FrameSource& rec, int64_t orgFrame, int64_t recFrame,
                        const FrameFormat& format, Uint128& sse)
{
    LocatedFrame located;
    FrameStatus status = rec.Locate(recFrame, located);
    if (!status.Found())
        return AsFailure(status);
    WorkerPool alone(0);
    ExactErrors exact(org, alone);
    RecFrame frame;
    frame.source = &rec;
    frame.located = &located;
    std::vector<Uint128> sses;
    status = exact.Measure(format, frame, {orgFrame}, sses);
    if (status.Found())
        sse = sses.front();
    return status;
}

FrameStatus SearchMatches(const AlignSources& sources, int64_t window, int threads, bool once, AlignSearch& search,
                          AlignPathBuilder& path)
{
    const bool threaded = threads > 1;
    WorkerPool pool(threads - 1);
    // No frame at all in either is an error, as a missing file is.
    std::vector<uint8_t> orgBytes;
    LocatedFrame orgFirst;
    FrameStatus status = ReadFrame(sources.orgWhole, 0, orgBytes, orgFirst);
    if (!status.Found())
        return AsFailure(status);
    orgBytes = {};
    // The pieces' buffers are the producers' own: one thread makes every item.
    std::vector<uint8_t> recPieces;
    OrderedFeed<RecItem> recFeed(
        [&sources, &recPieces, once](int64_t r, RecItem& item) {
            if (!once)
                return ReadReducedLuma(sources.rec, r, false, recPieces, item.frame, item.reduced);
            const FrameStatus read = ReadFrame(sources.rec, r, item.bytes, item.frame);
            if (read.Found())
                ReduceLuma(item.bytes.data(), item.frame.format, item.reduced);
            return read;
        },
        threaded, 3);
    std::vector<uint8_t> orgPieces;
    OrderedFeed<OrgItem> orgFeed(
        [&sources, &orgPieces](int64_t k, OrgItem& item) {
            LocatedFrame frame;
            return ReadReducedLuma(sources.orgReduced, k, true, orgPieces, frame, item.reduced);
        },
        threaded, 16);
    RecItem rec;
    status = recFeed.Next(rec);
    if (!status.Found())
        return AsFailure(status);
    search.format = rec.frame.format;
    if (!SameFrameFormat(orgFirst.format, rec.frame.format))
        return FormatsDiffer(orgFirst, rec.frame);
    path.Begin(search.format);
    ReducedOriginals originals{orgFeed, {}, 0, false, {}};
    ExactErrors exact(sources.orgWhole, pool);
    // How many frames the path's choice is looked at behind the search:
    // ways through a frame merge within a few frames, and the fewer are
    // left, the fewer pairs need measuring. Never more than the window.
    const int64_t lag = std::min<int64_t>(kDecisionLag, window);
    HeldFrames held;
    std::vector<uint8_t> restPieces;
    int64_t lo = 0;
    int64_t hi = window;
    int64_t nextAfterBest = -1;
    for (int64_t r = 0;; ++r) {
        if (r > 0) {
            status = recFeed.Next(rec);
            if (status.answer == FrameAnswer::NoFrame)
                break;
            if (!status.Found())
                return status;
        }
        const ReducedLuma& reducedRec = rec.reduced;
        status = originals.ReadUpTo(hi);
        if (!status.Found()) {
            // The reconstruction's frame was read before these originals,
            // all of it, where its file holds it: its own failure comes first.
            if (!once) {
                const FrameStatus recStatus = CheckRestOfFrame(sources.rec, rec.frame, restPieces, false);
                if (!recStatus.Found())
                    return AsFailure(recStatus);
            }
            return status;
        }
        // A reconstruction longer than the originals keeps meeting the last.
        const int64_t last = originals.End() - 1;
        const int64_t bandLo = std::min(lo, last);
        const int64_t bandHi = std::max(bandLo, std::min(hi, last));
        originals.DropBefore(bandLo);

        RecMatches matches;
        matches.first = bandLo;
        matches.reduced.resize(static_cast<size_t>(bandHi - bandLo + 1));
        // A few originals a task: one distance is too small a task to hand over.
        const int64_t bandTasks = (bandHi - bandLo + kBandTask) / kBandTask;
        pool.Run(bandTasks, [&](int64_t task, int) {
            for (int64_t k = bandLo + task * kBandTask; k <= std::min(bandHi, bandLo + task * kBandTask + kBandTask - 1); ++k)
                matches.reduced[static_cast<size_t>(k - bandLo)] =
                    ReducedDistance(originals.frames[static_cast<size_t>(k - originals.first)], reducedRec);
        });
        std::vector<int64_t> order(matches.reduced.size());
        std::iota(order.begin(), order.end(), int64_t{0});
        std::stable_sort(order.begin(), order.end(), [&matches](int64_t a, int64_t b) {
            return matches.reduced[static_cast<size_t>(a)] < matches.reduced[static_cast<size_t>(b)];
        });
        // Those that the reduced copies cannot tell from the closest are worth
        // measuring; one far worse is no match whatever its exact errors.
        const double closest = matches.reduced[static_cast<size_t>(order.front())];
        const auto worthMeasuring = [&](int64_t k) {
            return matches.reduced[static_cast<size_t>(k - bandLo)] <= kReducedSlack * closest + kReducedSlack;
        };
        const auto add = [&matches](int64_t k) {
            if (std::find(matches.exactOrg.begin(), matches.exactOrg.end(), k) == matches.exactOrg.end())
                matches.exactOrg.push_back(k);
        };
        for (size_t i = 0; i < order.size() && i < static_cast<size_t>(kReducedCandidates); ++i)
            if (i == 0 || worthMeasuring(bandLo + order[i]))
                add(bandLo + order[i]);
        // Around where the frame before points: slow content looks alike at
        // 1/8, and there the reduced distances cannot rank neighbours. The +1
        // step itself is always measured.
        for (int64_t k = nextAfterBest - 1; k <= nextAfterBest + 1; ++k)
            if (nextAfterBest >= 0 && k >= bandLo && k <= bandHi && (k == nextAfterBest || worthMeasuring(k)))
                add(k);
        std::sort(matches.exactOrg.begin(), matches.exactOrg.end());

        // The closest by the exact errors; in a tie the one after the frame
        // before's, so that a still scene goes on in order.
        RecFrame recFrame;
        if (once) {
            recFrame.bytes = rec.bytes.data();
        } else {
            recFrame.source = &sources.rec;
            recFrame.located = &rec.frame;
        }
        status = exact.Measure(search.format, recFrame, matches.exactOrg, matches.exactSse);
        if (!status.Found())
            return status;
        int64_t best = -1;
        Uint128 bestSse = 0;
        for (size_t i = 0; i < matches.exactOrg.size(); ++i) {
            const int64_t k = matches.exactOrg[i];
            const Uint128 sse = matches.exactSse[i];
            if (best < 0 || sse < bestSse || (sse == bestSse && k == nextAfterBest)) {
                best = k;
                bestSse = sse;
            }
        }
        lo = matches.exactOrg.front();
        hi = matches.exactOrg.back() + window;
        nextAfterBest = best + 1;
        path.Add(matches);
        search.frames.push_back(std::move(matches));
        if (!once)
            continue;
        held.Hold(rec.bytes);
        if (r - lag >= 0) {
            status = MeasureStillPossible(path, r - lag, held, exact, search.format,
                                          search.frames[static_cast<size_t>(r - lag)]);
            if (!status.Found())
                return status;
            held.DropFirst();
        }
    }
    // The last frames, once no frame is to come.
    for (int64_t r = held.first; once && r < path.Frames(); ++r) {
        status = MeasureStillPossible(path, r, held, exact, search.format, search.frames[static_cast<size_t>(r)]);
        if (!status.Found())
            return status;
    }
    return {};
}
