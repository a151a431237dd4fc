#ifndef SEQMETER_COMMON_WORKER_POOL_H
#define SEQMETER_COMMON_WORKER_POOL_H

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// A few threads that share the tasks of one job at a time with the thread
// that hands it over. A task is known by its number, and whatever it finds
// goes where its number says: the results of a job never depend on which
// thread ran which task, nor on how many there are. With no helpers every
// task runs on the caller's thread, in order.
//
// Jobs come in quick succession (a few for each frame), so a thread that
// has run out of work watches for the next a short while before it sleeps:
// waking a sleeping thread costs more than a small job.
class WorkerPool {
public:
    // Throws std::system_error where a thread cannot be created.
    explicit WorkerPool(int helpers);
    ~WorkerPool();

    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // The threads that run a job's tasks: the helpers and the caller.
    int Threads() const { return static_cast<int>(helpers_.size()) + 1; }

    // Runs task(0, t) ... task(count - 1, t) and returns once every one is
    // done; t is the number of the thread that runs it, from 0 (the
    // caller) to Threads() - 1, for scratch memory of its own. What a task
    // throws is thrown here, once every other task has run.
    using Task = std::function<void(int64_t index, int thread)>;
    void Run(int64_t count, const Task& task);

private:
    void Stop();
    void Help(int thread);
    void TakeTasks(int thread);

    std::vector<std::thread> helpers_;
    std::mutex mutex_;
    std::condition_variable started_;
    std::condition_variable finished_;
    std::atomic<uint64_t> job_{0};  // counts the jobs handed over, so a helper knows a new one
    std::atomic<int> working_{0};   // helpers still in the current job
    std::atomic<bool> stopping_{false};
    const Task* task_ = nullptr;
    int64_t count_ = 0;
    std::atomic<int64_t> next_{0};
    std::exception_ptr failure_;
};

#endif
