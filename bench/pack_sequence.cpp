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

enum class Form { Raw8, Raw10, Y4m };

// Writes one form of one side in a single pass. Each file is written on its
// own, not interleaved with the others: interleaved writes left the page
// cache of the files in a state that read measurably slower.
bool Pack(const std::string& folder, const std::string& side, Form form, long width, long height, long frames)
{
    const size_t frameBytes = static_cast<size_t>(width * height + 2 * ((width + 1) / 2) * ((height + 1) / 2));
    std::vector<uint8_t> frame(frameBytes);
    std::vector<uint8_t> wide(2 * frameBytes);
    const char* ending = form == Form::Raw8 ? ".yuv" : form == Form::Raw10 ? "10.yuv" : ".y4m";
    FILE* out = std::fopen((folder + "/" + side + ending).c_str(), "wb");
    if (out == nullptr)
        return false;
    bool written = form != Form::Y4m || std::fprintf(out, "YUV4MPEG2 W%ld H%ld F25:1 Ip A1:1 C420jpeg\n", width, height) > 0;
    for (long i = 0; i < frames && written; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/%s%03ld.y", side.c_str(), i);
        FILE* in = std::fopen((folder + name).c_str(), "rb");
        written = in != nullptr && std::fread(frame.data(), 1, frameBytes, in) == frameBytes;
        if (in != nullptr)
            std::fclose(in);
        if (form == Form::Raw10) {
            for (size_t k = 0; k < frameBytes; ++k) {
                const unsigned sample = frame[k] * 4u;
                wide[2 * k] = static_cast<uint8_t>(sample & 0xff);
                wide[2 * k + 1] = static_cast<uint8_t>(sample >> 8);
            }
            written = written && std::fwrite(wide.data(), 1, wide.size(), out) == wide.size();
            continue;
        }
        written = written && (form != Form::Y4m || std::fputs("FRAME\n", out) >= 0) &&
                  std::fwrite(frame.data(), 1, frameBytes, out) == frameBytes;
    }
    return std::fclose(out) == 0 && written;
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
        bool packed = true;
        for (const Form form : {Form::Raw8, Form::Raw10, Form::Y4m})
            packed = packed && Pack(folder, side, form, width, height, frames);
        if (!packed) {
            std::fprintf(stderr, "pack_sequence: cannot pack the %s frames of %s\n", side, folder.c_str());
            return 1;
        }
    }
    return 0;
}
