#include "vmaf/vmaf_models.h"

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
bool HasKnownReach(const std::string& version)
{
    for (const char* known : {"vmaf_v0.6.1", "vmaf_v0.6.1neg", "vmaf_4k_v0.6.1", "vmaf_4k_v0.6.1neg",
                              "vmaf_float_v0.6.1", "vmaf_float_v0.6.1neg", "vmaf_float_4k_v0.6.1"})
        if (version == known)
            return true;
    return false;
}

// A model file's features, where each is one of v0.6.1's with no option
// that widens its reach.
bool FileHasKnownReach(const std::string& path)
{
    std::ifstream file(path);
    const nlohmann::json model = nlohmann::json::parse(file, nullptr, false);
    if (model.is_discarded() || !model.contains("model_dict"))
        return false;
    const nlohmann::json& dict = model["model_dict"];
    if (!dict.contains("feature_names") || !dict["feature_names"].is_array())
        return false;
    for (const nlohmann::json& name : dict["feature_names"]) {
        const std::string feature = name.is_string() ? name.get<std::string>() : "";
        const bool known = feature.find("_adm2_score") != std::string::npos ||
                           feature.find("_motion2_score") != std::string::npos ||
                           feature.find("_vif_scale") != std::string::npos;
        if (!known || feature.rfind("VMAF_", 0) != 0)
            return false;
    }
    if (dict.contains("feature_opts_dicts"))
        for (const nlohmann::json& options : dict["feature_opts_dicts"])
            for (const auto& [key, value] : options.items())
                if (key.rfind("motion", 0) == 0)
                    return false;
    return true;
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
