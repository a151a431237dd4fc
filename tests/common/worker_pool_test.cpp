/*
 * Runs jobs of numbered tasks on a WorkerPool and checks from inside the tasks what the pool
 * promises. Run returns after its tasks have finished, so the counters that the lambdas share by
 * reference can be read straight after it. One pool serves many jobs in a row, and also a job that
 * follows one that threw.
 */
#include "common/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

namespace {

TEST(WorkerPool, EveryTaskRunsOnceOnAThreadOfThePool)
{
    for (const int helpers : {0, 1, 3, 8}) {
        WorkerPool pool(helpers);
        EXPECT_EQ(pool.Threads(), helpers + 1);
        // Jobs in quick succession, of every size around the thread count,
        // as the search hands them over: a lost hand-over would hang here.
        for (int job = 0; job < 2000; ++job) {
            // The sizes cycle through 0 to 12, so they include the empty job, and with 8 helpers
            // (9 threads) both fewer and more tasks than threads.
            const int64_t count = job % 13;
            std::vector<std::atomic<int>> runs(static_cast<size_t>(count));
            std::atomic<bool> outside{false};
            pool.Run(count, [&](int64_t index, int thread) {
                runs[static_cast<size_t>(index)].fetch_add(1);
                if (thread < 0 || thread >= pool.Threads())
                    outside = true;
            });
            for (int64_t i = 0; i < count; ++i)
                ASSERT_EQ(runs[static_cast<size_t>(i)].load(), 1) << helpers << " helpers, job " << job << ", task " << i;
            ASSERT_FALSE(outside);
        }
    }
}

TEST(WorkerPool, WithoutHelpersTasksRunInOrderOnTheCaller)
{
    WorkerPool pool(0);
    // A plain vector needs no lock here, as the tasks of a pool without helpers run on the calling
    // thread.
    std::vector<int64_t> order;
    pool.Run(5, [&](int64_t index, int thread) {
        EXPECT_EQ(thread, 0);
        order.push_back(index);
    });
    EXPECT_EQ(order, (std::vector<int64_t>{0, 1, 2, 3, 4}));
}

TEST(WorkerPool, WhatATaskThrowsReachesTheCallerOnceAllAreDone)
{
    for (const int helpers : {0, 4}) {
        WorkerPool pool(helpers);
        std::atomic<int> finished{0};
        EXPECT_THROW(pool.Run(40,
                              [&](int64_t index, int) {
                                  if (index == 7)
                                      throw std::runtime_error("task 7");
                                  finished.fetch_add(1);
                              }),
                     std::runtime_error);
        // 40 tasks less the one that throws: an exception does not cancel the rest of the job.
        EXPECT_EQ(finished.load(), 39) << "the other tasks ran";
        std::atomic<int> after{0};
        pool.Run(10, [&](int64_t, int) { after.fetch_add(1); });
        EXPECT_EQ(after.load(), 10) << "the pool still works";
    }
}

}  // namespace
