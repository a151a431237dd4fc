/*
 * Compares the CPU time of each tested config with the anchor's, sequence by sequence, and writes
 * the ratios as CSV and as aligned text. Seconds come from an encode's record where it can be
 * read, and otherwise from the manifest; they are cached by path, so the totals and the later
 * point ratios share one read. Ratios are taken on whole sequences first, and their geometric
 * means are then added per config, over all sequences and over each category. A missing time
 * passes through every step as an empty optional, never as zero.
 */
#include "campaign/table/table_times.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>

#include "campaign/files/csv_reader.h"
#include "campaign/table/mean_rows.h"
#include "campaign/table/table_text.h"

namespace {

// An encode's record, beside it in OUT: encodes/SEQ/CONFIG/POINT.json.
std::optional<nlohmann::json> RecordOf(const OutLayout& layout, const CampaignEncode& encode)
{
    const std::optional<std::string> path = layout.RecordOfEncode(encode.path);
    if (!path.has_value())
        return std::nullopt;
    std::ifstream stream(*path, std::ios::binary);
    if (!stream)
        return std::nullopt;
    // Parsing without exceptions gives a discarded value for broken JSON, which is not an object
    // and so counts as no record.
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
    // A run without a status reads as -1 and is treated as failed, so its time is not used.
    if (run.value("status", -1) != 0 || !run.contains("cpu_seconds") || !run["cpu_seconds"].is_number())
        return std::nullopt;
    return run["cpu_seconds"].get<double>();
}

std::optional<double> Sum(const std::optional<double>& a, const std::optional<double>& b)
{
    return a && b ? std::optional<double>(*a + *b) : std::nullopt;
}

// A config's seconds over a sequence's encodes: none where one of them has
// no time.
EncodeSeconds SecondsOf(const CampaignSequence& sequence, const std::string& config, EncodeTimes& times,
                        bool& known)
{
    // Starts at zero because Sum gives nothing once either side is empty. Times of 10 and 12 add
    // up to 22; a third encode without a time empties the total, and it stays empty.
    EncodeSeconds total{0.0, 0.0};
    bool any = false;
    for (const CampaignEncode& encode : sequence.encodes) {
        if (encode.config != config)
            continue;
        any = true;
        const EncodeSeconds& seconds = times.Of(encode);
        // Only ever turns true, and does so for a single known time, even where the total ends up
        // empty.
        known = known || seconds.encode.has_value() || seconds.decode.has_value();
        total = {Sum(total.encode, seconds.encode), Sum(total.decode, seconds.decode)};
    }
    // Without an encode of this config the zeros would pass for a measured time, so an empty pair
    // is returned.
    return any ? total : EncodeSeconds{};
}

// 30 seconds against 20 gives 1.5. Zero and negative times give no ratio, which also keeps them
// from the logarithm in GeometricMean.
std::optional<double> Ratio(const std::optional<double>& tested, const std::optional<double>& anchor)
{
    if (!tested || !anchor || *anchor <= 0 || *tested <= 0)
        return std::nullopt;
    return *tested / *anchor;
}

// The pointers lead into the sequence's own list, in its order, and hold only while that list is
// unchanged.
std::vector<const CampaignEncode*> EncodesOf(const CampaignSequence& sequence, const std::string& config)
{
    std::vector<const CampaignEncode*> encodes;
    for (const CampaignEncode& encode : sequence.encodes)
        if (encode.config == config)
            encodes.push_back(&encode);
    return encodes;
}

// The ratios of the config's points to the anchor's, paired in order.
void AddPointRatios(const CampaignSequence& sequence, const std::string& anchor, EncodeTimes& times, TimeRatio& ratio)
{
    const std::vector<const CampaignEncode*> anchors = EncodesOf(sequence, anchor);
    const std::vector<const CampaignEncode*> tested = EncodesOf(sequence, ratio.config);
    if (anchors.size() != tested.size())
        return;
    for (size_t k = 0; k < tested.size(); ++k) {
        const EncodeSeconds& test = times.Of(*tested[k]);
        const EncodeSeconds& base = times.Of(*anchors[k]);
        ratio.pointEncode.push_back(Ratio(test.encode, base.encode));
        ratio.pointDecode.push_back(Ratio(test.decode, base.decode));
    }
}

std::string Fixed(const std::optional<double>& value, const char* form)
{
    if (!value)
        return "";
    // A longer number is cut to fit by snprintf, not written past the end.
    char text[48];
    std::snprintf(text, sizeof text, form, *value);
    return text;
}

std::vector<TimeRatio> MeanRows(const TablePlan& plan, const std::vector<TimeRatio>& rows)
{
    // The empty category stands for the set of all sequences; a sequence without a category counts
    // in that set alone.
    std::vector<std::pair<std::string, std::string>> sets = {{PoolRowName(Pool::Mean), ""}};
    for (const std::string& category : plan.categories)
        sets.emplace_back(PoolRowName(Pool::Mean, category), category);
    std::vector<TimeRatio> means;
    for (const auto& [name, category] : sets)
        for (const std::string& config : plan.tested) {
            std::vector<std::optional<double>> encodes;
            std::vector<std::optional<double>> decodes;
            for (const TimeRatio& row : rows)
                if (row.config == config && (category.empty() || row.category == category)) {
                    encodes.push_back(row.encode);
                    decodes.push_back(row.decode);
                }
            // Each tested config gets a row in every set, even with no ratio to average. The
            // seconds stay empty, as a mean has only ratios.
            means.push_back({name, category, config, GeometricMean(encodes), GeometricMean(decodes), {}, {}, {}});
        }
    return means;
}

std::string AlignedText(const TablePlan& plan, const std::vector<TimeRatio>& rows)
{
    std::vector<std::vector<std::string>> lines;
    std::vector<std::string> header = {"CPU time ratio against " + plan.anchor};
    for (const std::string& config : plan.tested) {
        header.push_back(config + " EncT");
        header.push_back(config + " DecT");
    }
    lines.push_back(header);
    std::vector<std::string> names;
    for (const TimeRatio& row : rows)
        if (names.empty() || names.back() != row.sequence)
            names.push_back(row.sequence);
    for (const std::string& name : names) {
        std::vector<std::string> line = {name};
        for (const std::string& config : plan.tested) {
            const TimeRatio* found = nullptr;
            for (const TimeRatio& row : rows)
                if (row.sequence == name && row.config == config)
                    found = &row;
            // "-" marks a config with no row for this name, while a blank marks a row whose ratio
            // is unknown.
            line.push_back(found ? Fixed(found->encode, "%.4f") : "-");
            line.push_back(found ? Fixed(found->decode, "%.4f") : "-");
        }
        lines.push_back(line);
    }
    return AlignedRows(lines);
}

}  // namespace

// AddPointRatios holds two of the returned references at once, so a cached entry must stay where
// it is when another is added.
const EncodeSeconds& EncodeTimes::Of(const CampaignEncode& encode)
{
    auto found = seconds_.find(encode.path);
    if (found == seconds_.end()) {
        const std::optional<nlohmann::json> record = RecordOf(layout_, encode);
        // A readable record decides alone: if its encoder run failed, the time is unknown, and the
        // manifest's figure is not used in its place.
        const EncodeSeconds seconds = record.has_value()
                                          ? EncodeSeconds{CpuSeconds(*record, "encoder"), CpuSeconds(*record, "decoder")}
                                          : EncodeSeconds{encode.encodeSeconds, encode.decodeSeconds};
        found = seconds_.emplace(encode.path, seconds).first;
    }
    return found->second;
}

// Averages the logarithms, so that ratios of 2 and 0.5 cancel out: their logs add up to 0, and
// exp(0) is 1, where a plain mean would give 1.25. Empty ratios are left out of both sum and
// count; those present must be above zero.
std::optional<double> GeometricMean(const std::vector<std::optional<double>>& ratios)
{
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

CampaignTimes GatherTimes(const TablePlan& plan, EncodeTimes& seconds)
{
    CampaignTimes times;
    for (const CampaignSequence& sequence : plan.manifest->sequences) {
        // Without the anchor there is nothing to divide by, so the sequence gets no rows at all.
        if (!sequence.HasConfig(plan.anchor))
            continue;
        const EncodeSeconds anchor = SecondsOf(sequence, plan.anchor, seconds, times.known);
        for (const std::string& config : plan.tested) {
            if (!sequence.HasConfig(config))
                continue;
            const EncodeSeconds tested = SecondsOf(sequence, config, seconds, times.known);
            times.ratios.push_back({sequence.name, sequence.category, config, Ratio(tested.encode, anchor.encode),
                                    Ratio(tested.decode, anchor.decode), tested, {}, {}});
            // Runs after both SecondsOf calls, which have already cached the encodes it looks up.
            AddPointRatios(sequence, plan.anchor, seconds, times.ratios.back());
        }
    }
    // With no time known anywhere, csv and text stay empty, though the ratios list has its rows.
    if (!times.known)
        return times;
    // The means go into a copy, so that times.ratios keeps to sequences.
    std::vector<TimeRatio> all = times.ratios;
    const std::vector<TimeRatio> means = MeanRows(plan, times.ratios);
    all.insert(all.end(), means.begin(), means.end());
    times.csv = "sequence,category,config,anchor,enc_ratio,dec_ratio,enc_seconds,dec_seconds\n";
    for (const TimeRatio& row : all)
        times.csv += CsvField(row.sequence) + "," + CsvField(row.category) + "," + row.config + "," + plan.anchor +
                     "," + Fixed(row.encode, "%.6f") + "," + Fixed(row.decode, "%.6f") + "," +
                     Fixed(row.seconds.encode, "%.6f") + "," + Fixed(row.seconds.decode, "%.6f") + "\n";
    times.text = "\n" + AlignedText(plan, all);
    return times;
}
