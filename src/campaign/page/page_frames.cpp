/*
 * Turns a report's frame lines into a compact text that a page can carry. ReadFrameSeries goes
 * through the report line by line, and for each column has ValueOf find the number in the line's
 * text, without parsing it as JSON, and Quantised make 16 bits of it. The values are then laid out
 * column after column, deflated and written as base64. HeadlineFrameColumns chooses the columns
 * and their scales, and whoever decodes a series needs that same list.
 */
#include "campaign/page/page_frames.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <charconv>
#include <optional>
#include <string_view>
#include <zlib.h>

namespace {

// Quantised clamps to -32767, so no measured value can be mistaken for this one.
constexpr int16_t kNone = INT16_MIN;

// A frame line's value of a column, read where seqmeter writes it: a
// metric's object ("psnr":{"y":...}) or its one number ("vmaf":...). Names
// in strings have their quotes escaped, so an unescaped "psnr":{ is the key;
// the test conditions' object ("ctc":{...}) holds keys of their own, vmaf
// among them, which are passed over.
std::optional<double> ValueOf(std::string_view line, const FrameColumn& column)
{
    const size_t ctc = line.find("\"ctc\":{");
    // The first closing brace is taken as the end of the object, which holds as long as the ctc
    // object has no object inside it.
    const size_t ctcEnd = ctc == std::string_view::npos ? ctc : line.find('}', ctc);
    const std::string key = "\"" + column.metric + (column.column.empty() ? "\":" : "\":{");
    size_t at = line.find(key);
    while (at != std::string_view::npos && ctc != std::string_view::npos && at > ctc && at < ctcEnd)
        at = line.find(key, at + 1);
    if (at == std::string_view::npos)
        return std::nullopt;
    at += key.size();
    if (!column.column.empty()) {
        // The search stops at this metric's own closing brace, so a column it lacks is not taken
        // from the next metric's object.
        const size_t end = line.find('}', at);
        const std::string inner = "\"" + column.column + "\":";
        const size_t found = line.substr(at, end - at).find(inner);
        if (found == std::string_view::npos)
            return std::nullopt;
        at += found + inner.size();
    }
    double value = 0;
    // from_chars ignores the locale and skips no spaces, so the number must follow the colon
    // directly. A null there is an error and gives no value.
    const auto [next, error] = std::from_chars(line.data() + at, line.data() + line.size(), value);
    if (error != std::errc() || next == line.data() + at)
        return std::nullopt;
    return value;
}

int16_t Quantised(std::string_view line, const FrameColumn& column)
{
    const std::optional<double> value = ValueOf(line, column);
    if (!value.has_value() || !std::isfinite(*value))
        return kNone;
    // With a scale of 100, 41.237 becomes 4124. Clamping comes before the cast, since a double
    // outside int16_t's range has no defined conversion; a PSNR above 327.67 stays at 32767.
    const double scaled = std::round(*value * column.scale);
    return static_cast<int16_t>(std::clamp(scaled, -32767.0, 32767.0));
}

std::string Base64(const unsigned char* bytes, size_t count)
{
    static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    text.reserve((count + 2) / 3 * 4);
    for (size_t i = 0; i < count; i += 3) {
        // Three bytes make 24 bits, read as four digits of 6 bits. Missing bytes count as zero and
        // their digits become '=': the single byte 0x4D gives TQ==.
        const uint32_t word = static_cast<uint32_t>(bytes[i]) << 16 |
                              (i + 1 < count ? static_cast<uint32_t>(bytes[i + 1]) << 8 : 0) |
                              (i + 2 < count ? static_cast<uint32_t>(bytes[i + 2]) : 0);
        text += kDigits[word >> 18 & 63];
        text += kDigits[word >> 12 & 63];
        text += i + 1 < count ? kDigits[word >> 6 & 63] : '=';
        text += i + 2 < count ? kDigits[word & 63] : '=';
    }
    return text;
}

}  // namespace

std::vector<FrameColumn> HeadlineFrameColumns(const std::vector<std::string>& metrics)
{
    const auto has = [&](const char* metric) { return std::find(metrics.begin(), metrics.end(), metric) != metrics.end(); };
    std::vector<FrameColumn> columns;
    if (has("psnr")) {
        columns.push_back({"psnr", "y", 100});
        columns.push_back({"psnr", "all", 100});
    }
    if (has("ssim"))
        columns.push_back({"ssim", "y", 30000});
    if (has("msssim"))
        columns.push_back({"msssim", "y", 30000});
    if (has("vmaf"))
        columns.push_back({"vmaf", "", 100});
    return columns;
}

bool ReadFrameSeries(const std::string& report, const std::vector<FrameColumn>& columns, FrameSeries& series)
{
    std::ifstream stream(report, std::ios::binary);
    if (!stream)
        return false;
    std::vector<std::vector<int16_t>> values(columns.size());
    // A report has one frame object a line, each after a comma but the first.
    for (std::string line; std::getline(stream, line);) {
        // A search backwards from position 1 can match only at 0 or 1, the latter after a comma,
        // so other lines are passed over without being scanned to their end.
        const size_t start = line.rfind("{\"position\":", 1);
        if (start == std::string::npos || start > 1)
            continue;
        // Each column gets a value for each frame, kNone where there is none, which keeps all
        // columns equally long.
        for (size_t c = 0; c < columns.size(); ++c)
            values[c].push_back(Quantised(line, columns[c]));
    }
    series.frames = columns.empty() ? 0 : static_cast<int64_t>(values[0].size());
    std::vector<unsigned char> raw;
    for (const std::vector<int16_t>& column : values)
        for (const int16_t value : column) {
            // Splitting by shifts gives the low byte first on any machine: 4124 is 0x101C and is
            // stored as 1C 10.
            const auto bits = static_cast<uint16_t>(value);
            raw.push_back(static_cast<unsigned char>(bits & 0xff));
            raw.push_back(static_cast<unsigned char>(bits >> 8));
        }
    // packed goes into compress2 as the buffer's size and comes back as the bytes used, so only
    // that many are encoded below.
    uLongf packed = compressBound(static_cast<uLong>(raw.size()));
    std::vector<unsigned char> deflated(packed);
    if (compress2(deflated.data(), &packed, raw.data(), static_cast<uLong>(raw.size()), 6) != Z_OK)
        return false;
    series.data = Base64(deflated.data(), packed);
    return true;
}
