/*
 * Hands positions from a decoding thread to the feeding thread through a ring of kAhead slots.
 * Read fills the slot at taken_, Next lends out the slot at fed_, and Done gives it back. Both
 * counters and both flags change under mutex_, and changed_ wakes whichever side is waiting.
 */
#include "run/schedules/library_reader.h"

#include <new>

#include "run/position/measure_position.h"
#include "run/position/run_checks.h"

PositionReader::PositionReader(const RunSettings& settings, const std::vector<Metric>& metrics, RunSides& sides,
                               RunOutputs& outputs)
    : settings_(settings), metrics_(metrics), sides_(sides), outputs_(outputs), slots_(kAhead)
{
    // Started in the body, once the slots, counters and flags it reads exist.
    thread_ = std::thread([this] { Read(); });
}

PositionReader::~PositionReader()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Frees Read from its wait on a full ring; a position it is already taking is finished
        // before the join returns.
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

TakenPosition* PositionReader::Next()
{
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return taken_ > fed_ || ended_; });
    // Slots still unfed come before the end, so a failed last position reaches the feeder with its
    // status.
    return taken_ > fed_ ? &slots_[fed_ % kAhead] : nullptr;
}

void PositionReader::Done()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++fed_;
    }
    changed_.notify_all();
}

void PositionReader::Read()
{
    // seqmeter's scratch memory for its own measures of each position.
    Measuring scratch(metrics_);
    const int64_t lastPosition = LastPosition(settings_);
    int64_t recNo = settings_.nStartRec;
    int32_t listNo = 0;
    for (int64_t pos = settings_.nStart; pos <= lastPosition; ++pos, ++recNo) {
        TakenPosition* slot = nullptr;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [this] { return taken_ - fed_ < kAhead || stopping_; });
            if (stopping_)
                break;
            slot = &slots_[taken_ % kAhead];
        }
        // Filled without the lock, since the feeder sees a slot only once taken_ passes it: with
        // taken_ 5 and fed_ 2, slots 2, 3 and 0 are waiting and slot 1 is free.
        slot->position = Measured{};
        Measured& position = slot->position;
        const std::string listError = PositionFrames(settings_, outputs_, pos, recNo, listNo, position.source);
        try {
            position.status = listError.empty()
                                  ? TakePosition(sides_, settings_, true, scratch, slot->org, slot->rec, position)
                                  : FrameStatus{FrameAnswer::Failed, listError};
        } catch (const std::bad_alloc&) {
            position.status = {FrameAnswer::Failed, "Malloc error!"};
        }
        const bool found = position.status.Found();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++taken_;
            ended_ = !found || pos == lastPosition;
        }
        changed_.notify_all();
        if (!found)
            return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // Also reached when the range holds no position, where Next would otherwise wait forever.
    ended_ = true;
    changed_.notify_all();
}
