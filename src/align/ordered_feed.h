#ifndef SEQMETER_ALIGN_ORDERED_FEED_H
#define SEQMETER_ALIGN_ORDERED_FEED_H

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <new>
#include <thread>
#include <utility>
#include <vector>

#include "input/frame_source.h"

// Items 0, 1, 2, ... of a producer, taken in order: made on the caller's
// thread when asked for, or, threaded, made ahead on a thread of their own,
// at most depth of them waiting. Either way the items and their answers are
// the same; the first item whose answer is not Found is the last.
template <typename Item>
class OrderedFeed {
public:
    using Producer = std::function<FrameStatus(int64_t index, Item& item)>;

    // Throws std::system_error where the thread cannot be created.
    OrderedFeed(Producer producer, bool threaded, size_t depth) : producer_(std::move(producer)), depth_(depth)
    {
        if (threaded)
            thread_ = std::thread([this] { Run(); });
    }

    ~OrderedFeed()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        if (thread_.joinable())
            thread_.join();
    }

    OrderedFeed(const OrderedFeed&) = delete;
    OrderedFeed& operator=(const OrderedFeed&) = delete;

    FrameStatus Next(Item& item)
    {
        if (ended_)
            return last_;
        FrameStatus status;
        if (!thread_.joinable()) {
            status = Produce(next_++, item);
        } else {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [this] { return !queue_.empty(); });
            std::swap(item, queue_.front().item);
            status = std::move(queue_.front().status);
            spare_.push_back(std::move(queue_.front().item));
            queue_.pop_front();
            lock.unlock();
            changed_.notify_all();
        }
        if (!status.Found()) {
            ended_ = true;
            last_ = status;
        }
        return status;
    }

private:
    struct Entry {
        FrameStatus status;
        Item item;
    };

    FrameStatus Produce(int64_t index, Item& item)
    {
        try {
            return producer_(index, item);
        } catch (const std::bad_alloc&) {
            return {FrameAnswer::Failed, "Malloc error!"};
        }
    }

    void Run()
    {
        for (int64_t index = 0;; ++index) {
            Entry entry;
            {
                // An item handed back keeps its memory for the next.
                const std::lock_guard<std::mutex> lock(mutex_);
                if (!spare_.empty()) {
                    entry.item = std::move(spare_.back());
                    spare_.pop_back();
                }
            }
            entry.status = Produce(index, entry.item);
            const bool last = !entry.status.Found();
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [this] { return stopping_ || queue_.size() < depth_; });
            if (stopping_)
                return;
            queue_.push_back(std::move(entry));
            lock.unlock();
            changed_.notify_all();
            if (last)
                return;
        }
    }

    Producer producer_;
    const size_t depth_;
    int64_t next_ = 0;
    bool ended_ = false;
    FrameStatus last_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Entry> queue_;
    std::vector<Item> spare_;
    bool stopping_ = false;
    std::thread thread_;
};

#endif
