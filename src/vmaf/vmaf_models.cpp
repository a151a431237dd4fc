#include "vmaf/vmaf_models.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>

namespace vmaf_module {

// The names libvmaf gives its features' scores, where its command shows
// them by others.
const char* ScoreName(const std::string& shown)
{
    static const std::pair<const char*, const char*> renamed[] = {
        {"integer_adm2", "VMAF_integer_feature_adm2_score"},
        {"integer_aim", "VMAF_integer_feature_aim_score"},
        {"integer_adm3", "VMAF_integer_feature_adm3_score"},
        {"integer_vif_scale0", "VMAF_integer_feature_vif_scale0_score"},
        {"integer_vif_scale1", "VMAF_integer_feature_vif_scale1_score"},
        {"integer_vif_scale2", "VMAF_integer_feature_vif_scale2_score"},
        {"integer_vif_scale3", "VMAF_integer_feature_vif_scale3_score"},
        {"integer_motion2", "VMAF_integer_feature_motion2_score"},
        {"integer_motion3", "VMAF_integer_feature_motion3_score"},
        {"cambi", "Cambi_feature_cambi_score"},
    };
    for (const auto& [name, score] : renamed)
        if (shown == name)
            return score;
    return nullptr;
}

const FeatureUse kCtcUses[6] = {
    {"psnr", {{"reduced_hbd_peak", "true"}, {"enable_apsnr", "true"}, {"min_sse", "0.5"}}},
    {"ciede", {}},
    {"float_ssim", {{"enable_db", "true"}, {"clip_db", "true"}, {"scale", "1"}}},
    {"float_ms_ssim", {{"enable_db", "true"}, {"clip_db", "true"}}},
    {"psnr_hvs", {}},
    {"cambi", {}},
};

FrameStatus Refused(std::string message)
{
    return {FrameAnswer::Failed, std::move(message)};
}

bool IsJsonPath(const std::string& model)
{
    return model.size() > 5 && model.compare(model.size() - 5, 5, ".json") == 0;
}

// The built-in models whose features are VMAF v0.6.1's: ADM, VIF and
// motion2, which reaches one frame each way (a frame's motion is taken
// against the one before; motion2 is the lesser of its own and the next's).
std::optional<int> BuiltInReach(const std::string& version)
{
    for (const char* known : {"vmaf_v0.6.1", "vmaf_v0.6.1neg", "vmaf_4k_v0.6.1", "vmaf_4k_v0.6.1neg",
                              "vmaf_float_v0.6.1", "vmaf_float_v0.6.1neg", "vmaf_float_4k_v0.6.1"})
        if (version == known)
            return 1;
    return std::nullopt;
}

namespace {

// Whether a model file names a feature whose values are those of the frame
// alone (ADM, VIF, CAMBI), or of motion's.
bool IsSpatialFeature(const std::string& feature)
{
    for (const char* name :
         {"VMAF_integer_feature_adm2_score", "VMAF_integer_feature_adm3_score", "VMAF_integer_feature_vif_scale0_score",
          "VMAF_integer_feature_vif_scale1_score", "VMAF_integer_feature_vif_scale2_score",
          "VMAF_integer_feature_vif_scale3_score", "Cambi_feature_cambi_score"})
        if (feature == name)
            return true;
    return false;
}

bool IsMotionFeature(const std::string& feature)
{
    return feature == "VMAF_integer_feature_motion2_score" || feature == "VMAF_integer_feature_motion3_score";
}

// Motion's reach under its options, as libvmaf's command shows it (a frame
// measured among R frames each way of its own equals it measured in the
// whole run, on every frame of two kinds of test material): one frame, two
// more with the five-frame window, one more with the moving average. None
// for an option that may widen it otherwise.
std::optional<int> MotionReach(const nlohmann::json& options)
{
    bool fiveFrames = false;
    bool movingAverage = false;
    for (const auto& [key, value] : options.items()) {
        if (key == "motion_max_val")
            continue;
        if (!value.is_boolean() || (key != "motion_five_frame_window" && key != "motion_moving_average"))
            return std::nullopt;
        (key == "motion_five_frame_window" ? fiveFrames : movingAverage) = value.get<bool>();
    }
    return 1 + (fiveFrames ? 2 : 0) + (movingAverage ? 1 : 0);
}

}  // namespace

// A model file's reach, from its features and their options: the widest of
// its features', where each one's is known.
std::optional<int> FileReach(const std::string& path)
{
    std::ifstream file(path);
    const nlohmann::json model = nlohmann::json::parse(file, nullptr, false);
    if (model.is_discarded() || !model.contains("model_dict"))
        return std::nullopt;
    const nlohmann::json& dict = model["model_dict"];
    if (!dict.contains("feature_names") || !dict["feature_names"].is_array())
        return std::nullopt;
    const nlohmann::json& names = dict["feature_names"];
    const nlohmann::json noOptions = nlohmann::json::object();
    const nlohmann::json* optionLists = dict.contains("feature_opts_dicts") ? &dict["feature_opts_dicts"] : nullptr;
    if (optionLists != nullptr && (!optionLists->is_array() || optionLists->size() != names.size()))
        return std::nullopt;
    int reach = 0;
    for (size_t k = 0; k < names.size(); ++k) {
        const std::string feature = names[k].is_string() ? names[k].get<std::string>() : "";
        const nlohmann::json& options = optionLists != nullptr ? (*optionLists)[k] : noOptions;
        if (!options.is_object())
            return std::nullopt;
        if (IsMotionFeature(feature)) {
            const std::optional<int> motion = MotionReach(options);
            if (!motion.has_value())
                return std::nullopt;
            reach = std::max(reach, *motion);
        } else if (!IsSpatialFeature(feature)) {
            return std::nullopt;
        }
    }
    return reach;
}


// Loads a model by version or path; the refusal where libvmaf has none.
FrameStatus LoadModel(const std::string& model, const char* name, ModelPointer& loaded)
{
    VmafModelConfig config{name, VMAF_MODEL_FLAGS_DEFAULT};
    VmafModel* raw = nullptr;
    const bool file = IsJsonPath(model);
    const int result = file ? vmaf_model_load_from_path(&raw, &config, model.c_str())
                            : vmaf_model_load(&raw, &config, model.c_str());
    if (result != 0 || raw == nullptr)
        return Refused(file ? "Can't read VMAF model file " + model
                            : "Unsupported VMAF model " + model +
                                  " (a version libvmaf has built in, such as vmaf_v0.6.1, or a .json file)");
    loaded.reset(raw);
    return {};
}

VmafPixelFormat PixelFormatOf(const FrameFormat& format)
{
    switch (format.layout) {
    case ChromaLayout::Gray: return VMAF_PIX_FMT_YUV400P;
    case ChromaLayout::Yuv420: return VMAF_PIX_FMT_YUV420P;
    case ChromaLayout::Yuv422: return VMAF_PIX_FMT_YUV422P;
    case ChromaLayout::Yuv444: return VMAF_PIX_FMT_YUV444P;
    }
    return VMAF_PIX_FMT_UNKNOWN;
}

// Copies a frame of seqmeter's layout into a picture of libvmaf's, row by
// row: its rows may be padded.
void CopyFrame(const uint8_t* frame, const FrameFormat& format, VmafPicture& picture)
{
    for (int p = 0; p < format.planeCount; ++p) {
        const PlaneGeometry& plane = format.planes[p];
        const size_t rowBytes = static_cast<size_t>(plane.width * format.bytesPerSample);
        auto* const to = static_cast<uint8_t*>(picture.data[p]);
        for (int64_t row = 0; row < plane.height; ++row)
            std::memcpy(to + row * picture.stride[p], frame + plane.offset + row * static_cast<int64_t>(rowBytes),
                        rowBytes);
    }
}

}  // namespace vmaf_module
