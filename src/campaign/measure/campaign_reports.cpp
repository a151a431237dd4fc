/*
 * Loads an encode's report the first time it is asked for, keeps the parts the table uses, and
 * remembers the answer by path, including the answer that there is no report. On a miss in the
 * map, Of opens the file, gets from ParsedWithoutFrames a document that may have its frames cut
 * out, and has ReportFault check it before any field is taken from it. A report that can't be
 * opened or has the wrong shape ends the run, so null means only that the file is absent.
 */
#include "campaign/measure/campaign_reports.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <string_view>

#include "campaign/files/input_record.h"
#include "common/settings.h"

namespace {

// What is wrong with a report, or empty where it is sound for the table.
std::string ReportFault(const nlohmann::json& report)
{
    // Parsing runs with exceptions off, so bad text arrives here as a discarded value. The tests
    // go from the outside in because operator[] on a const json needs a key that exists.
    if (report.is_discarded())
        return "it is not JSON";
    if (!report.is_object() || !report.contains("summary") || !report["summary"].is_object())
        return "it has no summary";
    if (!report["summary"].contains("campaign") || !report["summary"]["campaign"].is_object())
        return "its summary has no campaign record";
    if (!report.contains("metrics") || !report["metrics"].is_array())
        return "it has no list of metrics";
    for (const nlohmann::json& metric : report["metrics"])
        if (!metric.is_string())
            return "its metrics are not a list of names";
    return "";
}

constexpr size_t kReadChunk = 64 * 1024;

// Bytes [from, from + count) of the file, fewer at its end.
std::string ReadAt(std::ifstream& stream, size_t from, size_t count)
{
    std::string bytes(count, '\0');
    // A read cut short by the end of the file leaves failbit set, and seekg would then do nothing.
    stream.clear();
    stream.seekg(static_cast<std::streamoff>(from));
    stream.read(bytes.data(), static_cast<std::streamsize>(count));
    bytes.resize(static_cast<size_t>(stream.gcount()));
    return bytes;
}

// A report as the table reads it: seqmeter writes its header on the first
// line, a frame a line, and its summary on the last, so only the first and
// the last lines are read and parsed where the file has that form; any
// other is parsed whole.
nlohmann::json ParsedWithoutFrames(std::ifstream& stream)
{
    stream.seekg(0, std::ios::end);
    // tellg gives -1 on failure; taken as size 0, it leads to an empty text, which is then
    // reported as not JSON.
    const auto size = static_cast<size_t>(std::max<std::streamoff>(stream.tellg(), 0));
    const std::string_view frames = "\"frames\":[";
    std::string lineOfSummary = "\n";
    lineOfSummary += "],\"summary\":";
    std::string head;
    size_t headerEnd = std::string::npos;
    for (size_t count = kReadChunk; headerEnd == std::string::npos && head.size() < size; count *= 4) {
        head = ReadAt(stream, 0, std::min(count, size));
        headerEnd = head.find('\n');
    }
    // The header line must end by opening the frames array, or the cut below would not join into
    // valid JSON.
    if (headerEnd != std::string::npos && headerEnd >= frames.size() &&
        std::string_view(head).substr(headerEnd - frames.size(), frames.size()) == frames) {
        for (size_t count = kReadChunk;; count *= 4) {
            // The tail grows until it holds the summary's line: for a 200 KiB file it starts at
            // 136 KiB, then at 0.
            const size_t from = size > count ? size - count : 0;
            const std::string tail = ReadAt(stream, from, size - from);
            const size_t at = tail.rfind(lineOfSummary);
            // Equality is allowed: with no frames, the newline that ends the header is also the
            // one before the summary.
            if (at != std::string::npos && from + at >= headerEnd) {
                std::string shortened = head.substr(0, headerEnd);
                // Skipping the newline joins {"frames":[ and ],"summary":{}} into
                // {"frames":[],"summary":{}}.
                shortened += std::string_view(tail).substr(at + 1);
                const nlohmann::json report = nlohmann::json::parse(shortened, nullptr, false);
                if (!report.is_discarded())
                    return report;
                // A longer tail would find this same last match again, so the file is parsed whole
                // instead.
                break;
            }
            if (from == 0)
                break;
        }
    }
    return nlohmann::json::parse(ReadAt(stream, 0, size), nullptr, false);
}

}  // namespace

const CampaignReport* CampaignReports::Of(const CampaignSequence& sequence, const CampaignEncode& encode)
{
    const std::string path = layout_.Report(sequence, encode);
    auto found = reports_.find(path);
    if (found == reports_.end()) {
        std::optional<CampaignReport> kept;
        std::ifstream stream(path, std::ios::binary);
        if (stream) {
            const nlohmann::json report = ParsedWithoutFrames(stream);
            const std::string fault = ReportFault(report);
            if (!fault.empty())
                ErrorExit("Report " + path + " is not one seqmeter-campaign wrote: " + fault);
            kept.emplace();
            kept->document["summary"] = report["summary"];
            kept->document["metrics"] = report["metrics"];
            kept->document["format"] = report.value("format", nlohmann::json());
            kept->changed = ChangedInput(report["summary"]["campaign"], sequence, encode);
        } else if (errno != ENOENT) {
            ErrorExit("Can't read file " + path);
        }
        found = reports_.emplace(path, std::move(kept)).first;
    }
    // Map entries stay in place as others are added, so the pointer holds as long as this object
    // does.
    return found->second.has_value() ? &*found->second : nullptr;
}
