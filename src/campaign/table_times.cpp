/*
 * Turns the CPU seconds of a campaign's encodes into ratios of each tested config against the
 * anchor, sequence by sequence, then into geometric means over the set and each category.
 * GatherTimes drives it: SecondsOf sums a config's encodes of one sequence, Ratio divides the
 * sums, and MeanRows folds the resulting rows. The same rows are then written twice, as CSV and as
 * an aligned block. A time that is not known travels as an empty optional and ends as an empty
 * cell, not as a zero.
 */
#include "campaign/table_times.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "campaign/csv_reader.h"

namespace {

// An encode's record, beside it in OUT: encodes/SEQ/CONFIG/POINT.json.
std::optional<nlohmann::json> RecordOf(const std::string& out, const CampaignEncode& encode)
{
    // The last dot is where the extension is cut, so encodes/S/C/22.mkv leads to
    // encodes/S/C/22.json under OUT. The search from position 0 matches only a path that starts
    // with encodes/; other paths have no record.
    const size_t dot = encode.path.rfind('.');
    if (encode.path.rfind("encodes/", 0) != 0 || dot == std::string::npos)
        return std::nullopt;
    std::ifstream stream(out + "/" + encode.path.substr(0, dot) + ".json", std::ios::binary);
    if (!stream)
        return std::nullopt;
    // With exceptions turned off, malformed text gives a discarded value, which is no object, so a
    // damaged record counts as none.
    const nlohmann::json record = nlohmann::json::parse(stream, nullptr, false);
    if (!record.is_object())
        return std::nullopt;
    return record;
}

std::optional<double> CpuSeconds(const nlohmann::json& record, const char* command)
{
    if (!record.contains(command) || !record[command].is_object())
        return std::nullopt;
    const nlohmann::json& run = record[command];
    // The default of -1 makes a run without a status count as failed; only status 0 gives a time.
    if (run.value("status", -1) != 0 || !run.contains("cpu_seconds") || !run["cpu_seconds"].is_number())
        return std::nullopt;
    return run["cpu_seconds"].get<double>();
}

// A config's seconds over a sequence's encodes: none where one of them has
// no time.
struct Seconds {
    std::optional<double> encode;
    std::optional<double> decode;
};

Seconds SecondsOf(const std::string& out, const CampaignSequence& sequence, const std::string& config, bool& known)
{
    // The sums start at zero rather than empty because an empty total stays empty in the loop
    // below.
    Seconds total{0.0, 0.0};
    bool any = false;
    for (const CampaignEncode& encode : sequence.encodes) {
        if (encode.config != config)
            continue;
        any = true;
        const EncodeSeconds seconds = SecondsOfEncode(out, encode);
        // The flag is shared by the calls for all sequences and configs, and goes only from false
        // to true.
        known = known || seconds.encode.has_value() || seconds.decode.has_value();
        const std::optional<double> encoded = seconds.encode;
        const std::optional<double> decoded = seconds.decode;
        // One missing time empties the total for good: 10, none and 12 give none, not 22, since a
        // partial sum against a full one would be a false ratio.
        total.encode = total.encode && encoded ? std::optional<double>(*total.encode + *encoded) : std::nullopt;
        total.decode = total.decode && decoded ? std::optional<double>(*total.decode + *decoded) : std::nullopt;
    }
    // Without a matching encode the zeros above would pass for measured times, so an empty pair is
    // returned.
    return any ? total : Seconds{};
}

std::optional<double> Ratio(const std::optional<double>& tested, const std::optional<double>& anchor)
{
    // Both sides must be above zero: the anchor because it divides, the tested because
    // GeometricMean takes the ratio's logarithm.
    if (!tested || !anchor || *anchor <= 0 || *tested <= 0)
        return std::nullopt;
    return *tested / *anchor;
}

std::string Fixed(const std::optional<double>& value, const char* form)
{
    if (!value)
        return "";
    char text[48];
    std::snprintf(text, sizeof text, form, *value);
    return text;
}

struct TimesRow {
    std::string name;
    std::string category;
    std::string config;
    std::optional<double> encodeRatio;
    std::optional<double> decodeRatio;
    Seconds seconds;
};

std::vector<TimesRow> MeanRows(const TablePlan& plan, const std::vector<TimesRow>& rows)
{
    // The empty category stands for the whole set: in the loop below it lets every row of the
    // config through.
    std::vector<std::pair<std::string, std::string>> sets = {{"mean", ""}};
    for (const std::string& category : plan.categories)
        sets.emplace_back("mean:" + category, category);
    std::vector<TimesRow> means;
    for (const auto& [name, category] : sets)
        for (const std::string& config : plan.tested) {
            std::vector<std::optional<double>> encodes;
            std::vector<std::optional<double>> decodes;
            for (const TimesRow& row : rows)
                if (row.config == config && (category.empty() || row.category == category)) {
                    encodes.push_back(row.encodeRatio);
                    decodes.push_back(row.decodeRatio);
                }
            // A mean has ratios but no seconds, so its last two CSV cells stay blank.
            means.push_back({name, category, config, GeometricMean(encodes), GeometricMean(decodes), {}});
        }
    return means;
}

std::string Padded(const std::string& text, size_t width)
{
    return text + std::string(width > text.size() ? width - text.size() : 0, ' ');
}

std::string AlignedText(const TablePlan& plan, const std::vector<TimesRow>& rows)
{
    std::vector<std::vector<std::string>> lines;
    std::vector<std::string> header = {"CPU time ratio against " + plan.anchor};
    for (const std::string& config : plan.tested) {
        header.push_back(config + " EncT");
        header.push_back(config + " DecT");
    }
    lines.push_back(header);
    std::vector<std::string> names;
    // Comparing with the last name alone is enough because the rows of one sequence, and those of
    // one mean, stand next to each other; rows in another order would repeat names.
    for (const TimesRow& row : rows)
        if (names.empty() || names.back() != row.name)
            names.push_back(row.name);
    for (const std::string& name : names) {
        std::vector<std::string> line = {name};
        for (const std::string& config : plan.tested) {
            const TimesRow* found = nullptr;
            for (const TimesRow& row : rows)
                if (row.name == name && row.config == config)
                    found = &row;
            // A dash marks a config the sequence has no row for; an empty cell marks a row whose
            // ratio could not be formed.
            line.push_back(found ? Fixed(found->encodeRatio, "%.4f") : "-");
            line.push_back(found ? Fixed(found->decodeRatio, "%.4f") : "-");
        }
        lines.push_back(line);
    }
    std::vector<size_t> widths(header.size(), 0);
    for (const auto& line : lines)
        for (size_t i = 0; i < line.size(); ++i)
            widths[i] = std::max(widths[i], line[i].size());
    std::string text;
    for (const auto& line : lines) {
        std::string joined;
        // The last cell is not padded; the others get their column's width and two spaces.
        for (size_t i = 0; i < line.size(); ++i)
            joined += i + 1 < line.size() ? Padded(line[i], widths[i] + 2) : line[i];
        // Empty cells at the end would leave blanks, which are cut here. For a line of blanks
        // alone, npos + 1 wraps to 0 and an empty line remains.
        text += joined.substr(0, joined.find_last_not_of(' ') + 1) + "\n";
    }
    return text;
}

}  // namespace

std::optional<double> GeometricMean(const std::vector<std::optional<double>>& ratios)
{
    // Summing logarithms makes 0.5 and 2 average to 1, where the arithmetic mean would be 1.25.
    // Missing ratios are left out of both sum and count; those present must be above zero.
    double logs = 0;
    int count = 0;
    for (const std::optional<double>& ratio : ratios)
        if (ratio) {
            logs += std::log(*ratio);
            ++count;
        }
    if (count == 0)
        return std::nullopt;
    return std::exp(logs / count);
}

EncodeSeconds SecondsOfEncode(const std::string& out, const CampaignEncode& encode)
{
    // A readable record is taken whole: if it lacks the decoder's time, the manifest's value does
    // not fill the gap.
    const std::optional<nlohmann::json> record = RecordOf(out, encode);
    if (record.has_value())
        return {CpuSeconds(*record, "encoder"), CpuSeconds(*record, "decoder")};
    return {encode.encodeSeconds, encode.decodeSeconds};
}

CampaignTimes GatherTimes(const TablePlan& plan)
{
    CampaignTimes times;
    std::vector<TimesRow> rows;
    for (const CampaignSequence& sequence : plan.manifest->sequences) {
        // Without the anchor there is nothing to divide by, so the sequence gets no row and does
        // not set the known flag either.
        if (!sequence.HasConfig(plan.anchor))
            continue;
        const Seconds anchor = SecondsOf(plan.out, sequence, plan.anchor, times.known);
        for (const std::string& config : plan.tested) {
            if (!sequence.HasConfig(config))
                continue;
            const Seconds tested = SecondsOf(plan.out, sequence, config, times.known);
            rows.push_back({sequence.name, sequence.category, config, Ratio(tested.encode, anchor.encode),
                            Ratio(tested.decode, anchor.decode), tested});
        }
    }
    if (!times.known)
        return times;
    for (const TimesRow& row : rows)
        times.ratios.push_back({row.name, row.category, row.config, row.encodeRatio, row.decodeRatio});
    // The means go after the sequences, in a copy, so they are never averaged themselves.
    std::vector<TimesRow> all = rows;
    const std::vector<TimesRow> means = MeanRows(plan, rows);
    all.insert(all.end(), means.begin(), means.end());
    times.csv = "sequence,category,config,anchor,enc_ratio,dec_ratio,enc_seconds,dec_seconds\n";
    for (const TimesRow& row : all)
        times.csv += CsvField(row.name) + "," + CsvField(row.category) + "," + row.config + "," + plan.anchor + "," +
                     Fixed(row.encodeRatio, "%.6f") + "," + Fixed(row.decodeRatio, "%.6f") + "," +
                     Fixed(row.seconds.encode, "%.6f") + "," + Fixed(row.seconds.decode, "%.6f") + "\n";
    times.text = "\n" + AlignedText(plan, all);
    return times;
}
