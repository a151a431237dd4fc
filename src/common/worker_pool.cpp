/*
 * Splits a job's numbered tasks among helper threads and the caller. Run fills in the job's
 * fields, raises job_ to release the helpers, and takes tasks itself; each thread draws numbers
 * from next_ until they run out. The last helper to leave brings working_ to 0, which lets Run
 * return. Only one Run may be under way at a time, since the job's fields are shared.
 */
#include "common/worker_pool.h"

#include <chrono>

namespace {

// How long a thread out of work watches for more before it sleeps.
constexpr std::chrono::microseconds kWatch{200};

void Relax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
}

// Polls done until it answers true or kWatch has passed; false then.
template <typename Done>
bool Watch(const Done& done)
{
    const auto end = std::chrono::steady_clock::now() + kWatch;
    for (;;) {
        // The clock is read once every 64 polls, which keeps its cost out of the rest.
        for (int i = 0; i < 64; ++i) {
            if (done())
                return true;
            Relax();
        }
        if (std::chrono::steady_clock::now() >= end)
            return done();
    }
}

}  // namespace

WorkerPool::WorkerPool(int helpers)
{
    try {
        for (int i = 0; i < helpers; ++i)
            helpers_.emplace_back([this, i] { Help(i + 1); });
    } catch (...) {
        // A constructor that throws gets no destructor call, and destroying a joinable thread ends
        // the process, so the threads already started are joined here.
        Stop();
        throw;
    }
}

WorkerPool::~WorkerPool()
{
    Stop();
}

void WorkerPool::Stop()
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        // Set under the lock, so a helper that has just found nothing to do cannot miss the
        // notification before it sleeps.
        stopping_.store(true);
    }
    started_.notify_all();
    for (std::thread& helper : helpers_)
        if (helper.joinable())
            helper.join();
    helpers_.clear();
}

void WorkerPool::TakeTasks(int thread)
{
    for (;;) {
        const int64_t index = next_.fetch_add(1, std::memory_order_relaxed);
        // Each thread overshoots once: 5 tasks and 3 threads leave next_ at 8, and Run resets it.
        if (index >= count_)
            return;
        try {
            (*task_)(index, thread);
        } catch (...) {
            const std::lock_guard<std::mutex> lock(mutex_);
            if (!failure_)
                failure_ = std::current_exception();
        }
    }
}

void WorkerPool::Help(int thread)
{
    // Matches job_'s first value, so a helper that starts only after the first hand-over still
    // sees that job as new.
    uint64_t seen = 0;
    const auto started = [&] { return stopping_.load(std::memory_order_acquire) || job_.load(std::memory_order_acquire) != seen; };
    for (;;) {
        if (!Watch(started)) {
            std::unique_lock<std::mutex> lock(mutex_);
            started_.wait(lock, started);
        }
        if (stopping_.load(std::memory_order_acquire))
            return;
        seen = job_.load(std::memory_order_acquire);
        TakeTasks(thread);
        if (working_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            // The lock orders this against a caller about to sleep.
            { const std::lock_guard<std::mutex> lock(mutex_); }
            finished_.notify_one();
        }
    }
}

void WorkerPool::Run(int64_t count, const Task& task)
{
    // One task, or no helper to share it with: no hand-over at all.
    if (helpers_.empty() || count <= 1) {
        std::exception_ptr failure;
        for (int64_t index = 0; index < count; ++index) {
            try {
                task(index, 0);
            } catch (...) {
                if (!failure)
                    failure = std::current_exception();
            }
        }
        if (failure)
            std::rethrow_exception(failure);
        return;
    }
    // Every helper has left the job before: they read these only after
    // they see the job's number change.
    task_ = &task;
    count_ = count;
    next_.store(0, std::memory_order_relaxed);
    // Every helper is counted, even one that will find no task left, so Run waits for all of them
    // before the fields change again.
    working_.store(static_cast<int>(helpers_.size()), std::memory_order_relaxed);
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        job_.fetch_add(1, std::memory_order_release);
    }
    started_.notify_all();
    TakeTasks(0);
    const auto finished = [this] { return working_.load(std::memory_order_acquire) == 0; };
    if (!Watch(finished)) {
        std::unique_lock<std::mutex> lock(mutex_);
        finished_.wait(lock, finished);
    }
    task_ = nullptr;
    std::exception_ptr failure;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        // The swap leaves failure_ empty for the next job.
        std::swap(failure, failure_);
    }
    if (failure)
        std::rethrow_exception(failure);
}
