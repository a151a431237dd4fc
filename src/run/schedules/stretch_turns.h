#ifndef SEQMETER_RUN_SCHEDULES_STRETCH_TURNS_H
#define SEQMETER_RUN_SCHEDULES_STRETCH_TURNS_H

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Stretches of a run measured by worker threads and written by one: handed
// out in order, never more than a window ahead of the writing, so that the
// outcomes waiting stay few; each outcome goes back to the writer, which
// takes them in order. Measure(index, outcome) runs on a worker and returns
// true where no stretch after this one is needed.
template <typename Outcome>
class StretchTurns {
public:
    using Measure = std::function<bool(size_t index, Outcome& outcome)>;

    ~StretchTurns() { Stop(); }

    // Throws std::system_error where a thread cannot be created. window:
    // the stretches handed out ahead of the writing, at most (twice the
    // workers where 0).
    void Start(size_t workers, size_t stretches, Measure measure, size_t window = 0)
    {
        limit_ = stretches;
        window_ = window > 0 ? window : 2 * workers;
        measure_ = std::move(measure);
        for (size_t i = 0; i < workers; ++i)
            workers_.emplace_back([this] { Work(); });
    }

    // Each worker ends with the stretch in its hands.
    void Stop()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        for (std::thread& worker : workers_)
            worker.join();
        workers_.clear();
    }

    bool Stopping()
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        return stopping_;
    }

    // The stretches needed: fewer, once one ends the run.
    size_t Limit()
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        return limit_;
    }

    // The writer's: a stretch's outcome once measured. Its elements stay
    // put as the deque grows.
    Outcome& Wait(size_t index)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this, index] { return index < slots_.size() && slots_[index].done; });
        return slots_[index].outcome;
    }

    // The writer is done with the stretches up to index: its outcome is
    // dropped, and the window moves on.
    void Written(size_t index)
    {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            written_ = index + 1;
            slots_[index].outcome = Outcome{};
        }
        changed_.notify_all();
    }

private:
    struct Slot {
        Outcome outcome;
        bool done = false;
    };

    void Work()
    {
        for (;;) {
            size_t index = 0;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                changed_.wait(lock, [this] { return stopping_ || next_ >= limit_ || next_ < written_ + window_; });
                if (stopping_ || next_ >= limit_)
                    return;
                index = next_++;
                slots_.resize(std::max(slots_.size(), index + 1));
            }
            Outcome outcome;
            const bool last = measure_(index, outcome);
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                slots_[index].outcome = std::move(outcome);
                slots_[index].done = true;
                if (last)
                    limit_ = std::min(limit_, index + 1);
            }
            changed_.notify_all();
        }
    }

    Measure measure_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Slot> slots_;
    size_t limit_ = 0;
    size_t window_ = 2;
    size_t next_ = 0;
    size_t written_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

#endif
