// Fuzzes the frame format readers: the input is read as a -f value and as a
// YUV4MPEG2 header line, each compared with a plain model, and then as a
// whole YUV4MPEG2 file, whose frames must lie where a line-by-line walk of the
// file finds them. The process-ending paths throw in this build.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <regex>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "common/settings.h"
#include "common/wide_int.h"
#include "format/frame_format.h"
#include "format/y4m_header.h"
#include "input/y4m_file_source.h"

namespace {

struct ModelFormat {
    Uint128 width = 0;
    Uint128 height = 0;
    int chromaShiftX = 0;  // chroma sizes are the luma's divided by 2^shift, rounded up
    int chromaShiftY = 0;
    bool gray = false;
    int bitDepth = 8;
};

// A size as an exact number, saturated far above anything accepted.
Uint128 ModelSize(const std::string& digits)
{
    Uint128 value = 0;
    for (const char c : digits)
        value = value > (Uint128(1) << 100) ? value : value * 10 + static_cast<unsigned>(c - '0');
    return value;
}

std::optional<int64_t> ModelFrameBytes(const ModelFormat& f)
{
    if (f.width == 0 || f.height == 0)
        return std::nullopt;
    const Uint128 chromaWidth = (f.width + (Uint128(1) << f.chromaShiftX) - 1) >> f.chromaShiftX;
    const Uint128 chromaHeight = (f.height + (Uint128(1) << f.chromaShiftY) - 1) >> f.chromaShiftY;
    if (f.width > (Uint128(1) << 62) || f.height > (Uint128(1) << 62))
        return std::nullopt;
    Uint128 samples = f.width * f.height;
    if (!f.gray)
        samples += 2 * chromaWidth * chromaHeight;
    const Uint128 bytes = samples * (f.bitDepth > 8 ? 2u : 1u);
    if (bytes > (Uint128(1) << 62))
        return std::nullopt;
    return static_cast<int64_t>(bytes);
}

bool SetLayout(const std::string& name, ModelFormat& f)
{
    static const std::regex kName("(gray|yuv420p|yuv422p|yuv444p)(10le|12le|16le)?");
    std::smatch match;
    if (!std::regex_match(name, match, kName))
        return false;
    f.gray = match[1] == "gray";
    f.chromaShiftX = match[1] == "yuv444p" ? 0 : 1;
    f.chromaShiftY = match[1] == "yuv420p" ? 1 : 0;
    f.bitDepth = match[2].matched ? std::stoi(match[2].str().substr(0, 2)) : 8;
    return true;
}

std::optional<int64_t> ModelFormatText(const std::string& text)
{
    static const std::regex kFormat("([0-9]+)x([0-9]+)(:(.*))?");
    std::smatch match;
    if (!std::regex_match(text, match, kFormat))
        return std::nullopt;
    ModelFormat f;
    if (!SetLayout(match[3].matched ? match[4].str() : "yuv420p", f))
        return std::nullopt;
    f.width = ModelSize(match[1]);
    f.height = ModelSize(match[2]);
    return ModelFrameBytes(f);
}

std::optional<int64_t> ModelHeader(const std::string& line)
{
    if (line.rfind("YUV4MPEG2 ", 0) != 0)
        return std::nullopt;
    static const std::regex kWord("[^ ]+");
    static const std::regex kSize("[0-9]+");
    ModelFormat f;
    SetLayout("yuv420p", f);
    const std::string tags = line.substr(10);
    for (std::sregex_iterator word(tags.begin(), tags.end(), kWord), end; word != end; ++word) {
        const std::string tag = word->str();
        const std::string value = tag.substr(1);
        if (tag[0] == 'W' || tag[0] == 'H') {
            if (!std::regex_match(value, kSize) || ModelSize(value) == 0)
                return std::nullopt;
            (tag[0] == 'W' ? f.width : f.height) = ModelSize(value);
        } else if (tag[0] == 'C') {
            static const std::regex kColour("(420jpeg|420mpeg2|420paldv|420|422|444|mono)|(420|422|444|mono)(p?)(10|12|16)");
            std::smatch match;
            if (!std::regex_match(value, match, kColour) || (match[2].matched && (match[3] == "p") == (match[2] == "mono")))
                return std::nullopt;
            std::string layout = match[1].matched ? match[1].str() : match[2].str();
            layout = layout == "mono" ? layout : layout.substr(0, 3);
            const std::string depth = match[4].matched ? match[4].str() + "le" : "";
            SetLayout((layout == "mono" ? "gray" : "yuv" + layout.substr(0, 3) + "p") + depth, f);
        }
    }
    return ModelFrameBytes(f);
}

// Where each frame's samples lie, walking the FRAME lines from the header on;
// the walk stops at the first frame that is missing, unmarked or cut short.
// plain tells whether every FRAME line found was one without parameters.
std::vector<int64_t> ModelFrames(const std::string& file, int64_t firstFrame, int64_t frameBytes, bool& plain)
{
    std::vector<int64_t> frames;
    plain = true;
    auto line = static_cast<size_t>(firstFrame);
    while (line < file.size()) {
        const size_t end = file.find('\n', line);
        if (end == std::string::npos || end - line >= kMaxY4mLineBytes)
            break;
        const std::string text = file.substr(line, end - line);
        if (text.rfind("FRAME", 0) != 0 || (text.size() > 5 && text[5] != ' '))
            break;
        if (static_cast<int64_t>(file.size() - (end + 1)) < frameBytes)
            break;
        plain = plain && text == "FRAME";
        frames.push_back(static_cast<int64_t>(end + 1));
        line = end + 1 + static_cast<size_t>(frameBytes);
    }
    return frames;
}

std::optional<int64_t> Locate(Y4mLayout& layout, int file, int64_t length, int64_t frameNumber)
{
    int64_t offset = 0;
    if (!LocateY4mFrame(layout, file, length, frameNumber, "input", offset).Found())
        return std::nullopt;
    return offset;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::string firstLine = input.substr(0, input.find('\n'));

    FrameFormat format;
    std::string why;
    const bool parsed = ParseFrameFormat(firstLine, format, why);
    const std::optional<int64_t> modelled = ModelFormatText(firstLine);
    if (parsed != modelled.has_value() || (parsed && format.frameBytes != *modelled))
        std::abort();

    const bool headerParsed = ParseY4mHeader(firstLine, format, why);
    const std::optional<int64_t> headerModelled = ModelHeader(firstLine);
    if (headerParsed != headerModelled.has_value() || (headerParsed && format.frameBytes != *headerModelled))
        std::abort();

    const int file = memfd_create("y4m", MFD_CLOEXEC);
    if (file < 0 || write(file, input.data(), input.size()) != static_cast<ssize_t>(input.size()))
        std::abort();
    const auto length = static_cast<int64_t>(input.size());
    Y4mLayout layout;
    if (ReadY4mLayout(file, "input", layout).Found()) {
        if (!headerParsed || input.find('\n') >= kMaxY4mLineBytes)
            std::abort();
        bool plain = true;
        const std::vector<int64_t> frames = ModelFrames(input, layout.firstFrame, layout.format.frameBytes, plain);
        // In order, every frame is where the walk finds it, and the first one
        // the walk cannot find is an error.
        const auto count = static_cast<int64_t>(frames.size());
        for (int64_t k = 0; k <= count; ++k)
            if (Locate(layout, file, length, k) != (k < count ? std::optional<int64_t>(frames[size_t(k)]) : std::nullopt))
                std::abort();
        // Out of order the same, from the walked index; and, in a fresh
        // layout, by arithmetic where every FRAME line is plain. (Jumping
        // ahead past FRAME lines with parameters is not checked: that looks
        // only where a plain file would have the frame.)
        for (int64_t k = count; k >= -1; --k)
            if (Locate(layout, file, length, k) != (k >= 0 && k < count ? std::optional<int64_t>(frames[size_t(k)]) : std::nullopt))
                std::abort();
        Y4mLayout fresh;
        if (!ReadY4mLayout(file, "input", fresh).Found())
            std::abort();
        for (int64_t k = plain ? count : -1; k >= -1; --k)
            if (Locate(fresh, file, length, k) != (k >= 0 && k < count ? std::optional<int64_t>(frames[size_t(k)]) : std::nullopt))
                std::abort();
    } else if (headerParsed && input.find('\n') < kMaxY4mLineBytes) {
        std::abort();
    }
    close(file);
    return 0;
}
