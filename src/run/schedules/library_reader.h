#ifndef SEQMETER_RUN_SCHEDULES_LIBRARY_READER_H
#define SEQMETER_RUN_SCHEDULES_LIBRARY_READER_H

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "run/position/run_outputs.h"
#include "run/schedules/library_feed.h"

// One position the reader took: its frames read whole and measured by
// seqmeter, held for the context.
struct TakenPosition {
    Measured position;
    HeldFrame org;
    HeldFrame rec;
};

// Takes a run's positions in order on a thread of its own, a few ahead of
// the thread that feeds them to one libvmaf context, so that decoding the
// next frames goes on while libvmaf's threads measure these: each position
// is taken as the feeding thread would have taken it, and the first that
// fails is the last it takes. The sides and the list are the reader's
// until it is gone.
class PositionReader {
public:
    PositionReader(const RunSettings& settings, const std::vector<Metric>& metrics, RunSides& sides,
                   RunOutputs& outputs);
    ~PositionReader();
    PositionReader(const PositionReader&) = delete;
    PositionReader& operator=(const PositionReader&) = delete;

    // The next position, in order, once it is taken; null past the last.
    TakenPosition* Next();
    // The position is fed: its slot can take another.
    void Done();

private:
    void Read();

    static constexpr size_t kAhead = 4;  // a frame pair in hand, three read ahead

    const RunSettings& settings_;
    const std::vector<Metric>& metrics_;
    RunSides& sides_;
    RunOutputs& outputs_;
    std::vector<TakenPosition> slots_;
    std::mutex mutex_;
    std::condition_variable changed_;
    size_t taken_ = 0;  // positions the reader has put in slots
    size_t fed_ = 0;    // positions the feeder is done with
    bool ended_ = false;  // the reader took its last
    bool stopping_ = false;
    std::thread thread_;
};

#endif
