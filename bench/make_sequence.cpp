// Writes a numbered pair of 8-bit sequences, an original and a reconstruction
// with some distortion, for the example run and the whole-run benchmark:
//   make_sequence FOLDER WIDTH HEIGHT FRAMES
// gives FOLDER/org000.y ... and FOLDER/rec000.y ..., one luma plane a file.
// Every third frame is reconstructed exactly; the others carry noise of a
// strength that changes from frame to frame.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

bool WritePlane(const std::string& name, const std::vector<uint8_t>& plane)
{
    FILE* file = std::fopen(name.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = std::fwrite(plane.data(), 1, plane.size(), file) == plane.size();
    return std::fclose(file) == 0 && written;
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: make_sequence FOLDER WIDTH HEIGHT FRAMES\n");
        return 2;
    }
    const std::string folder = argv[1];
    const long width = std::atol(argv[2]);
    const long height = std::atol(argv[3]);
    const long frames = std::atol(argv[4]);
    if (width <= 0 || height <= 0 || frames <= 0 || frames > 1000) {
        std::fprintf(stderr, "make_sequence: width, height and frames (at most 1000) must be positive\n");
        return 2;
    }
    const auto size = static_cast<size_t>(width * height);
    std::vector<uint8_t> org(size);
    std::vector<uint8_t> rec(size);
    uint32_t noise = 12345;
    for (long frame = 0; frame < frames; ++frame) {
        const int strength = frame % 3 == 2 ? 0 : static_cast<int>(1 + frame % 5);
        for (long y = 0; y < height; ++y) {
            for (long x = 0; x < width; ++x) {
                // A gradient drifting by a few samples a frame, with a checker texture.
                const long value = (x + 2 * y + 3 * frame) % 256;
                const long texture = ((x / 8 + y / 8) % 2) * 24;
                const auto sample = static_cast<int>((value + texture) % 256);
                noise = noise * 1664525u + 1013904223u;
                const int offset = strength == 0 ? 0 : static_cast<int>(noise >> 24) % (2 * strength + 1) - strength;
                int distorted = sample + offset;
                distorted = distorted < 0 ? 0 : distorted > 255 ? 255 : distorted;
                const auto i = static_cast<size_t>(y * width + x);
                org[i] = static_cast<uint8_t>(sample);
                rec[i] = static_cast<uint8_t>(distorted);
            }
        }
        char orgName[32];
        char recName[32];
        std::snprintf(orgName, sizeof orgName, "/org%03ld.y", frame);
        std::snprintf(recName, sizeof recName, "/rec%03ld.y", frame);
        if (!WritePlane(folder + orgName, org) || !WritePlane(folder + recName, rec)) {
            std::fprintf(stderr, "make_sequence: cannot write into %s\n", folder.c_str());
            return 1;
        }
    }
    return 0;
}
