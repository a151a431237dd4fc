#ifndef SEQMETER_VMAF_VMAF_MODELS_H
#define SEQMETER_VMAF_VMAF_MODELS_H

// The VMAF module's own: libvmaf's models and features as the module asks
// for them, and its pictures. Only the module includes it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

extern "C" {
#include <libvmaf/libvmaf.h>
}

#include "format/frame_format.h"
#include "input/frame_source.h"

namespace vmaf_module {

constexpr const char* kDefaultModel = "vmaf_v0.6.1";
constexpr const char* kNegModel = "vmaf_v0.6.1neg";

// A feature with its options, as vmaf_use_feature takes it.
struct FeatureUse {
    const char* name;
    std::vector<std::pair<const char*, const char*>> options;
};

// The features of the AOM common test conditions, as libvmaf's command
// takes them with --aom_ctc v7.0 (beside the VMAF and VMAF-NEG models).
extern const FeatureUse kCtcUses[6];

// The name libvmaf gives a feature's score, where its command shows it by
// another; null where the two are one.
const char* ScoreName(const std::string& shown);

FrameStatus Refused(std::string message);

bool IsJsonPath(const std::string& model);

// How many frames each way a model's features reach, where it is known:
// one for VMAF v0.6.1's (ADM, VIF, motion2), built in or in a file; a
// file's motion options may widen it.
std::optional<int> BuiltInReach(const std::string& version);
std::optional<int> FileReach(const std::string& path);

struct ModelFreer {
    void operator()(VmafModel* model) const { vmaf_model_destroy(model); }
};
using ModelPointer = std::unique_ptr<VmafModel, ModelFreer>;

// Loads a model by version or path; the refusal where libvmaf has none.
FrameStatus LoadModel(const std::string& model, const char* name, ModelPointer& loaded);

VmafPixelFormat PixelFormatOf(const FrameFormat& format);

// Copies a frame of seqmeter's layout into a picture of libvmaf's, row by
// row: its rows may be padded.
void CopyFrame(const uint8_t* frame, const FrameFormat& format, VmafPicture& picture);

}  // namespace vmaf_module

#endif
