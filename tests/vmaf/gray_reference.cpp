// The tests' own measurement of 4:0:0 frames through libvmaf's public
// interface, which its command cannot read: VMAF and CAMBI of every frame
// pair of two raw gray files, one line each, six decimals.
//   seqmeter_vmaf_gray WIDTH HEIGHT ORIGINAL RECONSTRUCTION
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" {
#include <libvmaf/libvmaf.h>
}

// Feeds both files frame by frame into one libvmaf context, flushes it, and then prints the scores
// in frame order. The flush has to come between the last pair and the first score. Exit status 2
// stands for wrong arguments or a file that can't be opened, 3 for a libvmaf call that failed.
int main(int argc, char** argv)
{
    if (argc != 5)
        return 2;
    const unsigned width = static_cast<unsigned>(std::atoi(argv[1]));
    const unsigned height = static_cast<unsigned>(std::atoi(argv[2]));
    FILE* const org = std::fopen(argv[3], "rb");
    FILE* const rec = std::fopen(argv[4], "rb");
    if (org == nullptr || rec == nullptr)
        return 2;
    VmafConfiguration configuration{};
    configuration.log_level = VMAF_LOG_LEVEL_NONE;
    VmafContext* context = nullptr;
    VmafModel* model = nullptr;
    VmafModelConfig modelConfiguration{"vmaf", VMAF_MODEL_FLAGS_DEFAULT};
    if (vmaf_init(&context, configuration) != 0 || vmaf_model_load(&model, &modelConfiguration, "vmaf_v0.6.1") != 0 ||
        vmaf_use_features_from_model(context, model) != 0 || vmaf_use_feature(context, "cambi", nullptr) != 0)
        return 3;
    std::vector<unsigned char> frames[2] = {std::vector<unsigned char>(width * height),
                                            std::vector<unsigned char>(width * height)};
    unsigned count = 0;
    // Stops at the first short read on either side, so a partial last frame and the longer file's
    // surplus frames are left out.
    while (std::fread(frames[0].data(), 1, frames[0].size(), org) == frames[0].size() &&
           std::fread(frames[1].data(), 1, frames[1].size(), rec) == frames[1].size()) {
        VmafPicture pictures[2];
        for (int side = 0; side < 2; ++side) {
            if (vmaf_picture_alloc(&pictures[side], VMAF_PIX_FMT_YUV400P, 8, width, height) != 0)
                return 3;
            // Row by row, since the picture's rows lie stride[0] bytes apart, which may be more
            // than width, while the file's rows are packed.
            for (unsigned row = 0; row < height; ++row)
                std::memcpy(static_cast<unsigned char*>(pictures[side].data[0]) + row * pictures[side].stride[0],
                            frames[side].data() + row * width, width);
        }
        // libvmaf takes over both pictures here, so the loop doesn't release them.
        if (vmaf_read_pictures(context, &pictures[0], &pictures[1], count++) != 0)
            return 3;
    }
    // Two null pictures tell libvmaf that no frame follows, and so complete the scores read below.
    if (vmaf_read_pictures(context, nullptr, nullptr, 0) != 0)
        return 3;
    for (unsigned k = 0; k < count; ++k) {
        double vmaf = 0;
        double cambi = 0;
        if (vmaf_score_at_index(context, model, &vmaf, k) != 0 ||
            vmaf_feature_score_at_index(context, "Cambi_feature_cambi_score", &cambi, k) != 0)
            return 3;
        std::printf("%.6f %.6f\n", vmaf, cambi);
    }
    vmaf_model_destroy(model);
    vmaf_close(context);
    return 0;
}
