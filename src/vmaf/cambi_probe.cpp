/*
 * Finds out whether libvmaf's CAMBI can take a frame format by running it on two flat pictures in
 * a forked child, so that an abort there ends the child and not the run. The child's way of ending
 * is the answer, which CambiRefusal keeps by width, height, bit depth and layout and turns into a
 * message where it is a failure.
 */
#include "vmaf/cambi_probe.h"

#include <cerrno>
#include <fcntl.h>
#include <cstddef>
#include <map>
#include <mutex>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>

#include "vmaf/vmaf_models.h"

namespace vmaf_module {

namespace {

// Mid-grey in every sample of the picture.
void FillFlat(VmafPicture& picture)
{
    const unsigned bytes = picture.bpc > 8 ? 2 : 1;
    // 8 bits give 1 << 7 = 128 in one byte, 10 bits give 1 << 9 = 512 in two.
    const unsigned mid = 1u << (picture.bpc - 1);
    for (int p = 0; p < 3; ++p) {
        if (picture.data[p] == nullptr)
            continue;
        auto* const base = static_cast<uint8_t*>(picture.data[p]);
        for (unsigned row = 0; row < picture.h[p]; ++row) {
            // The stride counts bytes, so the row is found before the cast to 16-bit samples.
            uint8_t* const line = base + static_cast<ptrdiff_t>(row) * picture.stride[p];
            for (unsigned x = 0; x < picture.w[p]; ++x) {
                if (bytes == 1)
                    line[x] = static_cast<uint8_t>(mid);
                else
                    reinterpret_cast<uint16_t*>(line)[x] = static_cast<uint16_t>(mid);
            }
        }
    }
}

// In the child: 0 where CAMBI measured the pair.
int MeasureFlatPair(const FrameFormat& format)
{
    VmafConfiguration configuration{};
    configuration.log_level = VMAF_LOG_LEVEL_NONE;
    VmafContext* context = nullptr;
    if (vmaf_init(&context, configuration) != 0 || vmaf_use_feature(context, "cambi", nullptr) != 0)
        return 1;
    VmafPicture pictures[2];
    for (VmafPicture& picture : pictures) {
        if (vmaf_picture_alloc(&picture, PixelFormatOf(format), static_cast<unsigned>(format.bitDepth),
                               static_cast<unsigned>(format.width), static_cast<unsigned>(format.height)) != 0)
            return 1;
        FillFlat(picture);
    }
    // libvmaf takes over both pictures here, so they are not unreferenced afterwards. The second
    // call, without pictures, flushes the context before the score is read.
    if (vmaf_read_pictures(context, &pictures[0], &pictures[1], 0) != 0 ||
        vmaf_read_pictures(context, nullptr, nullptr, 0) != 0)
        return 1;
    double score = 0;
    if (vmaf_feature_score_at_index(context, "Cambi_feature_cambi_score", &score, 0) != 0)
        return 1;
    // Where CAMBI wrote past its memory, freeing it is what tells.
    return vmaf_close(context) == 0 ? 0 : 1;
}

// Whether the pair measured in a child process; true where no child can
// be had, so that the run itself tells.
bool ChildMeasuresFlatPair(const FrameFormat& format)
{
    const pid_t child = fork();
    if (child < 0)
        return true;
    if (child == 0) {
        // What an abort or libvmaf prints is not this tool's to show.
        const int quiet = open("/dev/null", O_WRONLY);
        if (quiet >= 0) {
            dup2(quiet, STDOUT_FILENO);
            dup2(quiet, STDERR_FILENO);
        }
        // _exit skips the exit handlers and the stdio buffers copied from the parent, whose
        // pending output would otherwise be written twice.
        _exit(MeasureFlatPair(format));
    }
    int status = 0;
    // A wait interrupted by a signal is taken up again; another error counts as measured, like a
    // failed fork.
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR)
            return true;
    // An abort ends the child by a signal, so WIFEXITED is false and the format is refused, as
    // with a nonzero exit.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

std::string CambiRefusal(const FrameFormat& format)
{
    static std::mutex guard;
    static std::map<std::tuple<int64_t, int64_t, int, int>, bool> measures;
    // Held during the probe too: a second thread asking for the same format waits and finds the
    // answer instead of forking again.
    const std::lock_guard<std::mutex> lock(guard);
    const auto key = std::make_tuple(format.width, format.height, format.bitDepth, static_cast<int>(format.layout));
    auto found = measures.find(key);
    if (found == measures.end())
        found = measures.emplace(key, ChildMeasuresFlatPair(format)).first;
    if (found->second)
        return "";
    return "libvmaf's cambi can't measure frames of " + std::to_string(format.width) + "x" +
           std::to_string(format.height);
}

}  // namespace vmaf_module
