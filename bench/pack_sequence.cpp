// Packs the frame files of make_sequence, read as WIDTHxHEIGHT 4:2:0 frames
// (make_sequence with a height of 1.5 x HEIGHT), into the one-file forms the
// whole-run benchmark measures: org.yuv and rec.yuv (8-bit), org10.yuv and
// rec10.yuv (the same samples times 4, 16-bit little-endian) and org.y4m
// and rec.y4m (YUV4MPEG2 with plain FRAME lines).
//   pack_sequence FOLDER WIDTH HEIGHT FRAMES
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

bool Pack(const std::string& folder, const std::string& side, long width, long height, long frames)
{
    const size_t frameBytes = static_cast<size_t>(width * height + 2 * ((width + 1) / 2) * ((height + 1) / 2));
    std::vector<uint8_t> frame(frameBytes);
    std::vector<uint8_t> wide(2 * frameBytes);
    FILE* raw = std::fopen((folder + "/" + side + ".yuv").c_str(), "wb");
    FILE* raw10 = std::fopen((folder + "/" + side + "10.yuv").c_str(), "wb");
    FILE* y4m = std::fopen((folder + "/" + side + ".y4m").c_str(), "wb");
    if (raw == nullptr || raw10 == nullptr || y4m == nullptr)
        return false;
    bool written = std::fprintf(y4m, "YUV4MPEG2 W%ld H%ld F25:1 Ip A1:1 C420jpeg\n", width, height) > 0;
    for (long i = 0; i < frames && written; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/%s%03ld.y", side.c_str(), i);
        FILE* in = std::fopen((folder + name).c_str(), "rb");
        written = in != nullptr && std::fread(frame.data(), 1, frameBytes, in) == frameBytes;
        if (in != nullptr)
            std::fclose(in);
        for (size_t k = 0; k < frameBytes; ++k) {
            const unsigned sample = frame[k] * 4u;
            wide[2 * k] = static_cast<uint8_t>(sample & 0xff);
            wide[2 * k + 1] = static_cast<uint8_t>(sample >> 8);
        }
        written = written && std::fwrite(frame.data(), 1, frameBytes, raw) == frameBytes &&
                  std::fwrite(wide.data(), 1, wide.size(), raw10) == wide.size() && std::fputs("FRAME\n", y4m) >= 0 &&
                  std::fwrite(frame.data(), 1, frameBytes, y4m) == frameBytes;
    }
    const bool closed = std::fclose(raw) == 0 && std::fclose(raw10) == 0 && std::fclose(y4m) == 0;
    return written && closed;
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: pack_sequence FOLDER WIDTH HEIGHT FRAMES\n");
        return 2;
    }
    const std::string folder = argv[1];
    const long width = std::atol(argv[2]);
    const long height = std::atol(argv[3]);
    const long frames = std::atol(argv[4]);
    if (width <= 0 || height <= 0 || frames <= 0) {
        std::fprintf(stderr, "pack_sequence: width, height and frames must be positive\n");
        return 2;
    }
    for (const char* side : {"org", "rec"}) {
        if (!Pack(folder, side, width, height, frames)) {
            std::fprintf(stderr, "pack_sequence: cannot pack the %s frames of %s\n", side, folder.c_str());
            return 1;
        }
    }
    return 0;
}
