#include "run/schedules/parallel_positions.h"

#include <condition_variable>
#include <dirent.h>
#include <sys/resource.h>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "measure/pair_sse.h"
#include "measure/pair_windows.h"
#include "run/schedules/held_frame.h"
#include "run/position/measure_position.h"

namespace {

// Stream frames held in memory for the measuring threads, at most; a frame
// larger than this is held alone.
constexpr int64_t kHeldFrameBudget = 64 * 1024 * 1024;

// Positions holding a decoded frame, at most: a decoder delivers frames far
// slower than they are measured, so a few keep the measuring threads busy,
// and every one more costs a frame of memory beside the decoder's own.
constexpr size_t kMostDecodedFramesHeld = 4;

// Positions in flight, at most: each may hold two open frame files, which
// must stay well inside the usual limit of 1024 descriptors.
constexpr int kMostPositionsInFlight = 256;

// Descriptors kept free for what the run opens beside its positions' frame
// files: a file read ahead, the outputs, the library's own.
constexpr int64_t kSpareDescriptors = 16;

// Positions whose frame files fit in the descriptors the process may still
// open, at least one: with a low limit (ulimit -n) a run on many threads
// holds fewer positions in flight rather than fail where one thread would not.
int PositionsTheDescriptorsAllow()
{
    struct rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return kMostPositionsInFlight;
    int64_t open = 0;
    if (DIR* folder = opendir("/proc/self/fd")) {
        while (const dirent* entry = readdir(folder))
            open += entry->d_name[0] != '.';
        closedir(folder);
    }
    const int64_t pairs = (static_cast<int64_t>(limit.rlim_cur) - open - kSpareDescriptors) / 2;
    return pairs < 1 ? 1 : pairs > kMostPositionsInFlight ? kMostPositionsInFlight : static_cast<int>(pairs);
}

// One position on its way from being located to being written.
struct Job {
    PositionSource source;
    LocatedPair pair;
    HeldFrame heldOrg;
    HeldFrame heldRec;
    bool orgHeld = false;
    bool recHeld = false;
    int64_t heldBytes = 0;
    FrameStatus status;
    FrameResult result;
    FrameFormat format;
    bool measured = false;  // under the pool's lock
};

// The measuring threads. A job handed over is measured and released by one
// of them; this thread waits for each in order.
class MeasuringPool {
public:
    MeasuringPool(const RunSides& sides, WindowMetrics wanted) : sides_(sides), wanted_(wanted) {}
    ~MeasuringPool() { Stop(); }
    MeasuringPool(const MeasuringPool&) = delete;
    MeasuringPool& operator=(const MeasuringPool&) = delete;

    // Throws std::system_error where a thread cannot be created.
    void Start(int threads)
    {
        for (int i = 0; i < threads; ++i)
            threads_.emplace_back([this] { Work(); });
    }

    void Submit(Job& job)
    {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            queue_.push_back(&job);
        }
        work_.notify_one();
    }

    // A job that was never handed over counts as measured already.
    void MarkMeasured(Job& job)
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        job.measured = true;
    }

    void WaitFor(Job& job)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        done_.wait(lock, [&job] { return job.measured; });
    }

    // Each thread finishes the job in its hands and ends; jobs not taken
    // yet stay unmeasured and unreleased, for the caller to release.
    void Stop()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        work_.notify_all();
        for (std::thread& thread : threads_)
            thread.join();
        threads_.clear();
    }

private:
    void Work()
    {
        BlockBuffers buffers;
        const bool haveBuffers = AllocateBlockBuffers(buffers);
        WindowBuffers windows;
        for (;;) {
            Job* job = nullptr;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                work_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
                if (stopping_)
                    break;
                job = queue_.front();
                queue_.pop_front();
            }
            Measure(*job, haveBuffers, buffers, windows);
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                job->measured = true;
            }
            done_.notify_all();
        }
        if (haveBuffers)
            ReleaseBlockBuffers(buffers);
    }

    void Measure(Job& job, bool haveBuffers, const BlockBuffers& buffers, WindowBuffers& windows)
    {
        FrameSource& org = job.orgHeld ? static_cast<FrameSource&>(job.heldOrg) : *sides_.org;
        FrameSource& rec = job.recHeld ? static_cast<FrameSource&>(job.heldRec) : *sides_.rec;
        if (haveBuffers) {
            try {
                job.status = MeasureLocatedPosition(sides_, org, rec, job.pair, buffers, &windows, wanted_, job.source,
                                                    job.result, job.format);
                return;
            } catch (const std::bad_alloc&) {
            }
        }
        // As on one thread, memory that cannot be had ends the run.
        org.Release(job.pair.org);
        rec.Release(job.pair.rec);
        job.status = {FrameAnswer::Failed, "Malloc error!"};
    }

    const RunSides& sides_;
    const WindowMetrics wanted_;
    std::mutex mutex_;
    std::condition_variable work_;
    std::condition_variable done_;
    std::deque<Job*> queue_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

// The positions in flight, oldest first, and the jobs done with, whose held
// frames keep their memory for the next ones.
struct Window {
    std::deque<std::unique_ptr<Job>> jobs;
    std::vector<std::unique_ptr<Job>> spare;
    int64_t heldBytes = 0;
    bool ended = false;  // a run to the last frame found its end
};

class ParallelRun {
public:
    ParallelRun(const RunSettings& settings, const std::vector<Metric>& metrics, RunSides& sides, RunOutputs& outputs)
        : settings_(settings), metrics_(metrics), sides_(sides), outputs_(outputs),
          pool_(sides, WindowMetricsOf(metrics))
    {
    }

    void Run(int threads, int64_t fromPosition)
    {
        fromPosition_ = fromPosition;
        const int mostPositions = PositionsTheDescriptorsAllow();
        const int workers = threads < mostPositions ? threads : mostPositions;
        mostInFlight_ = 2 * workers < mostPositions ? 2 * workers : mostPositions;
        try {
            pool_.Start(workers);
        } catch (const std::system_error&) {
            Fail("Malloc error!");
        }
        Produce();
        while (!window_.jobs.empty() && !window_.ended)
            WriteOldest();
        // Positions past the end were never located. Of those in flight,
        // the threads release what they took; the rest are released here,
        // once the threads have ended, before the sides close.
        pool_.Stop();
        for (const std::unique_ptr<Job>& job : window_.jobs) {
            if (job->measured)
                continue;
            sides_.org->Release(job->pair.org);
            sides_.rec->Release(job->pair.rec);
        }
    }

private:
    [[noreturn]] void Fail(const std::string& message)
    {
        pool_.Stop();
        ErrorExit(message);
    }

    Job& NewJob()
    {
        std::unique_ptr<Job> job;
        if (!window_.spare.empty()) {
            job = std::move(window_.spare.back());
            window_.spare.pop_back();
        } else {
            job = std::make_unique<Job>();
        }
        job->pair = LocatedPair{};
        job->orgHeld = job->recHeld = false;
        job->heldBytes = 0;
        job->status = {};
        job->result = FrameResult{};
        job->measured = false;
        window_.jobs.push_back(std::move(job));
        return *window_.jobs.back();
    }

    // Writes the oldest position once measured, or ends the run there.
    void WriteOldest()
    {
        Job& job = *window_.jobs.front();
        pool_.WaitFor(job);
        if (job.status.Found()) {
            WritePosition(outputs_, settings_, metrics_, job.source, sides_.formatted ? &job.format : nullptr,
                          job.result);
        } else if (EndsRunToLastFrame(settings_, job.source.position, job.status)) {
            window_.ended = true;
        } else {
            Fail(job.status.message);
        }
        window_.heldBytes -= job.heldBytes;
        window_.spare.push_back(std::move(window_.jobs.front()));
        window_.jobs.pop_front();
    }

    // Locates each position in order and hands it over; stops at the first
    // position whose frames cannot all be had, which is the last that -t 1
    // would reach.
    void Produce()
    {
        const int64_t lastPosition = LastPosition(settings_);
        int64_t recNo = settings_.nStartRec + (fromPosition_ - settings_.nStart);
        int32_t listNo = 0;
        for (int64_t pos = fromPosition_; pos <= lastPosition && !window_.ended; ++pos, ++recNo) {
            while (window_.jobs.size() >= static_cast<size_t>(mostInFlight_) && !window_.ended)
                WriteOldest();
            if (window_.ended)
                return;
            Job& job = NewJob();
            const std::string listError = PositionFrames(settings_, outputs_, pos, recNo, listNo, job.source);
            if (!listError.empty()) {
                job.status = {FrameAnswer::Failed, listError};
                pool_.MarkMeasured(job);
                return;
            }
            job.status = LocatePosition(sides_, job.source, pos == settings_.nEnd, job.pair);
            if (!job.status.Found()) {
                pool_.MarkMeasured(job);
                return;
            }
            if (!HoldStreams(job))
                return;
            pool_.Submit(job);
            // A stream that ended or broke inside this frame has no next one.
            if ((job.orgHeld && !job.heldOrg.Complete()) || (job.recHeld && !job.heldRec.Complete()))
                return;
        }
    }

    // Reads a stream side's frame whole, once the frames already held leave
    // room for it. False where the run cannot go past this position.
    bool HoldStreams(Job& job)
    {
        job.orgHeld = sides_.orgIsStream;
        job.recHeld = sides_.recIsStream;
        job.heldBytes = (job.orgHeld ? job.pair.org.format.frameBytes : 0) +
                        (job.recHeld ? job.pair.rec.format.frameBytes : 0);
        // The job itself is the newest in the window: write older ones
        // until it fits.
        const bool decoded = sides_.orgIsDecoded || sides_.recIsDecoded;
        while (window_.jobs.size() > 1 && !window_.ended &&
               (window_.heldBytes + job.heldBytes > kHeldFrameBudget ||
                (decoded && window_.jobs.size() > kMostDecodedFramesHeld)))
            WriteOldest();
        window_.heldBytes += job.heldBytes;
        if (window_.ended) {
            // Past the end an older position found: never written.
            Abandon(job, {FrameAnswer::NoFrame, ""});
            return false;
        }
        const bool held = (!job.orgHeld || job.heldOrg.Hold(*sides_.org, job.pair.org)) &&
                          (!job.recHeld || job.heldRec.Hold(*sides_.rec, job.pair.rec));
        if (!held)
            Abandon(job, {FrameAnswer::Failed, "Malloc error!"});
        return held;
    }

    void Abandon(Job& job, FrameStatus status)
    {
        sides_.org->Release(job.pair.org);
        sides_.rec->Release(job.pair.rec);
        job.status = std::move(status);
        pool_.MarkMeasured(job);
    }

    const RunSettings& settings_;
    const std::vector<Metric>& metrics_;
    RunSides& sides_;
    RunOutputs& outputs_;
    MeasuringPool pool_;
    Window window_;
    int mostInFlight_ = 1;
    int64_t fromPosition_ = 0;
};

}  // namespace

void MeasurePositionsInParallel(const RunSettings& settings, const std::vector<Metric>& metrics, RunSides& sides,
                                RunOutputs& outputs, int threads, std::optional<int64_t> fromPosition)
{
    ParallelRun run(settings, metrics, sides, outputs);
    run.Run(threads, fromPosition.value_or(settings.nStart));
}
