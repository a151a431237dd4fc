#ifndef SEQMETER_DECODE_SCALED_SOURCE_H
#define SEQMETER_DECODE_SCALED_SOURCE_H

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "decode/frame_scaler.h"
#include "input/frame_source.h"

// What a run scales its reconstruction to, shared by every source that
// scales for it: the filter, the original's size, and the size of the
// first reconstructed frame any of them located, for the report.
struct ScaleTarget {
    std::string filter;
    int64_t width = 0;
    int64_t height = 0;
    std::mutex mutex;
    std::optional<FrameFormat> recFormat;
};

std::shared_ptr<ScaleTarget> MakeScaleTarget(const std::string& filter, int64_t width, int64_t height);

// rec, scaled to target where there is one.
std::unique_ptr<FrameSource> ScaledTo(std::unique_ptr<FrameSource> rec, const std::shared_ptr<ScaleTarget>& target);

// The report's summary entry of the scaling, ,"scale":{...}; empty without.
std::string ScaleSummary(const std::shared_ptr<ScaleTarget>& target);

// A reconstruction measured at its original's size (-Z): each frame of
// another size is scaled to width x height, its pixel format kept; a frame
// of that size already is handed on as it is. The frame is read whole when
// it is located, in order, as any side allows, and scaled by the first
// thread that reads it, on a scaler of that thread's own: frames are
// scaled on the run's threads at once, and each one's bytes are those of
// one scaler call, whatever thread made them.
class ScaledSource final : public FrameSource {
public:
    ScaledSource(std::unique_ptr<FrameSource> inner, std::shared_ptr<ScaleTarget> target);
    ~ScaledSource() override;

    bool HasOwnFormat() const override { return inner_->HasOwnFormat(); }
    FrameStatus Locate(int64_t frameNumber, LocatedFrame& frame) override;
    FrameStatus Read(const LocatedFrame& frame, uint8_t* buffer, int64_t count, int64_t offsetInFrame) override;
    FrameStatus Release(LocatedFrame& frame) override;
    FrameStatus CheckWhatFollows(const LocatedFrame& last) override;
    std::optional<int64_t> FramesAfter(int64_t frameNumber) override { return inner_->FramesAfter(frameNumber); }
    void ReadAhead(int64_t frameNumber, int64_t maxBytes) override { inner_->ReadAhead(frameNumber, maxBytes); }
    std::optional<FrameRate> OwnFrameRate() const override { return inner_->OwnFrameRate(); }
    std::optional<DecodedFacts> Decoded() override { return inner_->Decoded(); }

private:
    struct Held;
    FrameStatus Scale(Held& held);

    std::unique_ptr<FrameSource> inner_;
    std::shared_ptr<ScaleTarget> target_;
    mutable std::mutex mutex_;
    std::map<int64_t, std::unique_ptr<Held>> held_;  // the scaled frames located, by number
    // Scalers not in use, by the format they scale from.
    std::multimap<std::string, std::unique_ptr<FrameScaler>> idle_;
};

#endif
