/*
 * Wraps a frame source so that frames of another size come out at the target's size. Locate reads
 * such a frame whole, releases it in the inner source and keeps it in held_ by its number; the
 * first Read scales it, later ones copy from the result, and Release drops it. Frames that need no
 * scaling get no entry, and their calls go on to the inner source. mutex_ guards held_ and idle_,
 * while the target's own mutex guards the format its sources share.
 */
#include "decode/scaled_source.h"

#include <cstring>
#include <utility>

struct ScaledSource::Held {
    LocatedFrame inner;  // as the reconstruction located it, released since
    FrameFormat to;
    std::vector<uint8_t> from;
    std::vector<uint8_t> scaled;
    // Of several threads reading the frame at once, one scales and the others wait. After that,
    // status and scaled no longer change and are read without a lock.
    std::once_flag once;
    FrameStatus status;
};

std::shared_ptr<ScaleTarget> MakeScaleTarget(const std::string& filter, int64_t width, int64_t height)
{
    auto target = std::make_shared<ScaleTarget>();
    target->filter = filter;
    target->width = width;
    target->height = height;
    return target;
}

std::unique_ptr<FrameSource> ScaledTo(std::unique_ptr<FrameSource> rec, const std::shared_ptr<ScaleTarget>& target)
{
    if (target == nullptr)
        return rec;
    return std::make_unique<ScaledSource>(std::move(rec), target);
}

std::string ScaleSummary(const std::shared_ptr<ScaleTarget>& target)
{
    if (target == nullptr)
        return "";
    // A source on another thread may be setting recFormat in Locate meanwhile.
    const std::lock_guard<std::mutex> lock(target->mutex);
    std::string entry = ",\"scale\":{\"filter\":\"" + target->filter + "\",\"libswscale\":\"" +
                        ScalerLibraryVersion() + "\"";
    if (target->recFormat.has_value())
        entry += ",\"rec_width\":" + std::to_string(target->recFormat->width) +
                 ",\"rec_height\":" + std::to_string(target->recFormat->height);
    return entry + "}";
}

ScaledSource::ScaledSource(std::unique_ptr<FrameSource> inner, std::shared_ptr<ScaleTarget> target)
    : inner_(std::move(inner)), target_(std::move(target))
{
}

ScaledSource::~ScaledSource() = default;

FrameStatus ScaledSource::Locate(int64_t frameNumber, LocatedFrame& frame)
{
    LocatedFrame inner;
    FrameStatus status = inner_->Locate(frameNumber, inner);
    if (!status.Found())
        return status;
    const int64_t width = target_->width;
    const int64_t height = target_->height;
    {
        const std::lock_guard<std::mutex> lock(target_->mutex);
        // The first frame located sets the format; later frames of other sizes leave it alone.
        if (!target_->recFormat.has_value())
            target_->recFormat = inner.format;
    }
    // A frame without a format has no size to compare, so it passes through too.
    if (!inner.hasFormat || (inner.format.width == width && inner.format.height == height)) {
        frame = inner;
        return {};
    }
    auto held = std::make_unique<Held>();
    held->inner = inner;
    if (!MakeFrameFormat(width, height, inner.format.layout, inner.format.bitDepth, held->to)) {
        // The caller gets no frame on failure and so has nothing to release; the inner frame is
        // released here.
        inner_->Release(inner);
        return {FrameAnswer::Failed, "Can't scale the frames of " + inner.name + " to " + std::to_string(width) +
                                         "x" + std::to_string(height)};
    }
    held->from.resize(static_cast<size_t>(inner.format.frameBytes));
    status = inner_->Read(inner, held->from.data(), inner.format.frameBytes, 0);
    // The release comes before either status is looked at, so a failed read gives its frame back
    // too. The read's failure is the one reported first.
    const FrameStatus released = inner_->Release(inner);
    if (!status.Found())
        return status;
    if (!released.Found())
        return released;
    frame = inner;
    frame.format = held->to;
    // The pixels now come from held, so the inner frame's place in a file no longer describes
    // them.
    frame.file = -1;
    frame.offset = 0;
    const std::lock_guard<std::mutex> lock(mutex_);
    held_[frameNumber] = std::move(held);
    return {};
}

FrameStatus ScaledSource::Scale(Held& held)
{
    // The source format is enough as a key: the target size is fixed for this object, and the
    // output keeps the source's layout and depth.
    const std::string key = DescribeFrameFormat(held.inner.format);
    std::unique_ptr<FrameScaler> scaler;
    {
        // The lock covers the lookup alone, so that threads can scale at the same time. A thread
        // that finds no idle scaler makes one.
        const std::lock_guard<std::mutex> lock(mutex_);
        const auto found = idle_.find(key);
        if (found != idle_.end()) {
            scaler = std::move(found->second);
            idle_.erase(found);
        }
    }
    if (scaler == nullptr) {
        const FrameStatus made = MakeFrameScaler(target_->filter, held.inner.format, held.to, scaler);
        if (!made.Found())
            return made;
    }
    held.scaled.resize(static_cast<size_t>(held.to.frameBytes));
    scaler->Scale(held.from.data(), held.scaled.data());
    // Assigning an empty vector gives the source pixels' memory back, where clear() would keep it
    // until Release.
    held.from = std::vector<uint8_t>();
    const std::lock_guard<std::mutex> lock(mutex_);
    // The scaler goes back once its work is done, so two threads can't hold the same one.
    idle_.emplace(key, std::move(scaler));
    return {};
}

FrameStatus ScaledSource::Read(const LocatedFrame& frame, uint8_t* buffer, int64_t count, int64_t offsetInFrame)
{
    // The pointer is used after the lock is gone. Changes to other map entries don't move a Held,
    // but this frame must not be released or located again while a Read of it runs.
    Held* held = nullptr;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        const auto found = held_.find(frame.frameNumber);
        if (found != held_.end())
            held = found->second.get();
    }
    if (held == nullptr)
        return inner_->Read(frame, buffer, count, offsetInFrame);
    // A failed status is kept and returned to later readers too. An exception leaves the flag
    // unset, so the next Read tries again.
    std::call_once(held->once, [this, held] { held->status = Scale(*held); });
    if (!held->status.Found())
        return held->status;
    // The offset counts within the scaled frame. The range isn't checked here: offsetInFrame +
    // count must stay within held->to.frameBytes.
    std::memcpy(buffer, held->scaled.data() + offsetInFrame, static_cast<size_t>(count));
    return {};
}

FrameStatus ScaledSource::Release(LocatedFrame& frame)
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        // Locate has already released the inner frame of a held one, so dropping the entry is
        // enough.
        if (held_.erase(frame.frameNumber) > 0)
            return {};
    }
    return inner_->Release(frame);
}

FrameStatus ScaledSource::CheckWhatFollows(const LocatedFrame& last)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    const auto found = held_.find(last.frameNumber);
    // The inner source gets the frame as it located it, not the copy with changed format, file and
    // offset. That needs the entry still held, so this call comes before the frame's Release.
    return inner_->CheckWhatFollows(found != held_.end() ? found->second->inner : last);
}
