#include "align/align_search.h"

#include <algorithm>
#include <deque>
#include <numeric>

#include "align/ordered_feed.h"
#include "align/reduced_luma.h"
#include "input/frame_messages.h"
#include "kernels/psnr/psnr.h"
#include "measure/pair_sse.h"

namespace {

// Locates, reads and releases frame k of a source, whole or its luma plane
// alone, which is all a reduced copy needs. Samples above the depth's peak
// are refused, as a run refuses them: no match of such a frame means anything.
enum class FramePart { Whole, Luma };

FrameStatus ReadFrame(FrameSource& source, int64_t k, std::vector<uint8_t>& buffer, LocatedFrame& frame,
                      FramePart part = FramePart::Whole)
{
    FrameStatus status = source.Locate(k, frame);
    if (!status.Found())
        return status;
    const int64_t bytes = part == FramePart::Whole ? frame.format.frameBytes : frame.format.planes[0].bytes;
    buffer.resize(static_cast<size_t>(bytes));
    status = source.Read(frame, buffer.data(), bytes, 0);
    const FrameStatus released = source.Release(frame);
    if (!status.Found())
        return status;
    if (released.Found() && HoldsSampleAbovePeak(frame.format, buffer.data(), bytes))
        return SampleAbovePeak(PeakValue(frame.format), k, frame.name);
    return released;
}

Uint128 SseOfFrames(const FrameFormat& format, const uint8_t* a, const uint8_t* b)
{
    if (format.bytesPerSample == 1)
        return SumSquaredErrors(a, b, format.frameBytes);
    uint16_t bits = 0;
    return SumSquaredErrors16(a, b, format.frameBytes / 2, bits);
}

// An original's luma, reduced.
struct OrgItem {
    ReducedLuma reduced;
};

// A reconstructed frame, read whole and reduced.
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

// The last few originals read whole for the exact errors: consecutive
// frames' short lists overlap, and each original is then read once.
struct WholeOriginals {
    static constexpr size_t kFrames = 6;
    FrameSource& source;
    std::deque<std::pair<int64_t, std::vector<uint8_t>>> frames;

    FrameStatus Get(int64_t k, const uint8_t*& bytes)
    {
        for (const auto& [number, frame] : frames) {
            if (number == k) {
                bytes = frame.data();
                return {};
            }
        }
        std::vector<uint8_t> frame;
        if (frames.size() == kFrames) {
            frame = std::move(frames.front().second);
            frames.pop_front();
        }
        LocatedFrame located;
        const FrameStatus status = ReadFrame(source, k, frame, located);
        if (!status.Found())
            return AsFailure(status);
        frames.emplace_back(k, std::move(frame));
        bytes = frames.back().second.data();
        return {};
    }
};

// The reconstructed frames of the last few positions, whole, so that the
// pairs the path may yet take through them can still be measured once the
// search has moved on: a stream cannot be read again.
struct HeldFrames {
    int64_t first = 0;  // the frame number of frames.front()
    std::deque<std::vector<uint8_t>> frames;
    std::vector<std::vector<uint8_t>> spare;

    void Hold(const std::vector<uint8_t>& bytes)
    {
        std::vector<uint8_t> copy;
        if (!spare.empty()) {
            copy = std::move(spare.back());
            spare.pop_back();
        }
        copy.assign(bytes.begin(), bytes.end());
        frames.push_back(std::move(copy));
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
                                 WholeOriginals& whole, const FrameFormat& format, RecMatches& matches)
{
    for (const int64_t k : path.StillPossible(r)) {
        Uint128 sse = 0;
        if (MeasuredSse(matches, k, sse))
            continue;
        const uint8_t* orgFrame = nullptr;
        const FrameStatus status = whole.Get(k, orgFrame);
        if (!status.Found())
            return status;
        matches.laterOrg.push_back(k);
        matches.laterSse.push_back(SseOfFrames(format, orgFrame, held.Frame(r).data()));
    }
    return {};
}

}  // namespace

// An original whose reduced distance is within twice the closest's (and 2
// squared sample values, for the rounding of block means) is measured.
constexpr double kReducedSlack = 2.0;

FrameStatus MeasurePair(FrameSource& org, FrameSource& rec, int64_t orgFrame, int64_t recFrame,
                        const FrameFormat& format, Uint128& sse)
{
    std::vector<uint8_t> orgBytes;
    std::vector<uint8_t> recBytes;
    LocatedFrame found;
    FrameStatus status = ReadFrame(org, orgFrame, orgBytes, found);
    if (status.Found())
        status = ReadFrame(rec, recFrame, recBytes, found);
    if (status.Found())
        sse = SseOfFrames(format, orgBytes.data(), recBytes.data());
    return AsFailure(status);
}

FrameStatus SearchMatches(const AlignSources& sources, int64_t window, bool threaded, bool once, AlignSearch& search,
                          AlignPathBuilder& path)
{
    // No frame at all in either is an error, as a missing file is.
    std::vector<uint8_t> orgBytes;
    LocatedFrame orgFirst;
    FrameStatus status = ReadFrame(sources.orgWhole, 0, orgBytes, orgFirst);
    if (!status.Found())
        return AsFailure(status);
    OrderedFeed<RecItem> recFeed(
        [&sources](int64_t r, RecItem& item) {
            const FrameStatus read = ReadFrame(sources.rec, r, item.bytes, item.frame);
            if (read.Found())
                ReduceLuma(item.bytes.data(), item.frame.format, item.reduced);
            return read;
        },
        threaded, 3);
    // The luma read is the producer's own: one thread makes every item.
    std::vector<uint8_t> luma;
    OrderedFeed<OrgItem> orgFeed(
        [&sources, &luma](int64_t k, OrgItem& item) {
            LocatedFrame frame;
            const FrameStatus read = ReadFrame(sources.orgReduced, k, luma, frame, FramePart::Luma);
            if (read.Found())
                ReduceLuma(luma.data(), frame.format, item.reduced);
            return read;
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
    WholeOriginals whole{sources.orgWhole, {}};
    // How many frames the path's choice is looked at behind the search:
    // ways through a frame merge within a few frames, and the fewer are
    // left, the fewer pairs need measuring. Never more than the window.
    const int64_t lag = std::min<int64_t>(kDecisionLag, window);
    HeldFrames held;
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
        const std::vector<uint8_t>& recBytes = rec.bytes;
        const ReducedLuma& reducedRec = rec.reduced;
        status = originals.ReadUpTo(hi);
        if (!status.Found())
            return status;
        // A reconstruction longer than the originals keeps meeting the last.
        const int64_t last = originals.End() - 1;
        const int64_t bandLo = std::min(lo, last);
        const int64_t bandHi = std::max(bandLo, std::min(hi, last));
        originals.DropBefore(bandLo);

        RecMatches matches;
        matches.first = bandLo;
        for (int64_t k = bandLo; k <= bandHi; ++k)
            matches.reduced.push_back(
                ReducedDistance(originals.frames[static_cast<size_t>(k - originals.first)], reducedRec));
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
        int64_t best = -1;
        Uint128 bestSse = 0;
        for (const int64_t k : matches.exactOrg) {
            const uint8_t* orgFrame = nullptr;
            status = whole.Get(k, orgFrame);
            if (!status.Found())
                return status;
            const Uint128 sse = SseOfFrames(search.format, orgFrame, recBytes.data());
            matches.exactSse.push_back(sse);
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
        held.Hold(recBytes);
        if (r - lag >= 0) {
            status = MeasureStillPossible(path, r - lag, held, whole, search.format,
                                          search.frames[static_cast<size_t>(r - lag)]);
            if (!status.Found())
                return status;
            held.DropFirst();
        }
    }
    // The last frames, once no frame is to come.
    for (int64_t r = held.first; once && r < path.Frames(); ++r) {
        status = MeasureStillPossible(path, r, held, whole, search.format, search.frames[static_cast<size_t>(r)]);
        if (!status.Found())
            return status;
    }
    return {};
}
