#include "campaign/files/input_record.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "output/document_file.h"

nlohmann::ordered_json FileRecord(const std::string& path, const std::string& file, ContentHashes* hashes)
{
    struct stat status;
    nlohmann::ordered_json record;
    record["path"] = path;
    if (stat(file.c_str(), &status) == 0) {
        record["size"] = static_cast<int64_t>(status.st_size);
        record["mtime_ns"] = static_cast<int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
    }
    if (hashes != nullptr)
        record["xxh3_128"] = hashes->Of(file);
    return record;
}

namespace {

// The record without what only a run compares: the content hashes, and
// the run's own settings, the metrics (a table takes whatever metrics were
// measured), the VMAF model (-V) and the scaling filter of a rung (-Z).
nlohmann::json WithoutRunFields(nlohmann::json record)
{
    if (!record.is_object())
        return record;
    for (const char* setting : {"metrics", "vmaf_model", "scale"})
        record.erase(setting);
    for (const char* file : {"original", "encode"})
        if (record.contains(file) && record[file].is_object()) {
            record[file].erase("xxh3_128");
            record[file].erase("md5");
        }
    return record;
}

// The record without the encode's MD5, which a report of an earlier build
// lacks: it changes with the encode's XXH3-128, which is compared.
nlohmann::json WithoutMd5(nlohmann::json record)
{
    if (record.is_object() && record.contains("encode") && record["encode"].is_object())
        record["encode"].erase("md5");
    return record;
}

// A file's record without its modification time: where the content hash
// is compared, a time that changed alone (a copy, a touch) changes nothing.
nlohmann::json WithoutTime(nlohmann::json file)
{
    if (file.is_object())
        file.erase("mtime_ns");
    return file;
}

nlohmann::json WithoutTimes(nlohmann::json record)
{
    for (const char* file : {"original", "encode"})
        if (record.is_object() && record.contains(file))
            record[file] = WithoutTime(record[file]);
    return record;
}

// Without the files' times and paths too: a run, which hashes, tells a
// file by its content wherever OUT now names it from.
nlohmann::json WithoutPlaces(nlohmann::json record)
{
    record = WithoutTimes(std::move(record));
    for (const char* file : {"original", "encode"})
        if (record.is_object() && record.contains(file) && record[file].is_object())
            record[file].erase("path");
    return record;
}

// The report's campaign record in place of the one it was written with,
// its other bytes kept: the record is the last thing its summary holds,
// as its run dumped it.
bool ReplaceRecord(const std::string& path, const nlohmann::ordered_json& recorded,
                   const nlohmann::ordered_json& inputs)
{
    std::ifstream stream(path, std::ios::binary);
    std::ostringstream read;
    read << stream.rdbuf();
    const std::string bytes = read.str();
    const std::string old = ",\"campaign\":" + recorded.dump();
    const size_t at = bytes.rfind(old);
    if (!stream || at == std::string::npos || bytes.find(old) != at)
        return false;
    const std::string replaced = bytes.substr(0, at) + ",\"campaign\":" + inputs.dump() + bytes.substr(at + old.size());
    return WriteDocumentFile(path, replaced);
}

}  // namespace

const FileDigests& ContentHashes::DigestsOf(const std::string& file)
{
    auto found = hashes_.find(file);
    if (found == hashes_.end() || found->second.md5.empty())
        found = hashes_.insert_or_assign(file, ContentDigests(file, true)).first;
    return found->second;
}

void ContentHashes::TakeAtOnce(const std::vector<std::pair<std::string, bool>>& files, int threads)
{
    std::vector<FileDigests> digests(files.size());
    std::atomic<size_t> next{0};
    const auto work = [&] {
        for (size_t k; (k = next.fetch_add(1)) < files.size();)
            digests[k] = ContentDigests(files[k].first, files[k].second);
    };
    std::vector<std::thread> helpers;
    const size_t wanted = std::min(files.size(), static_cast<size_t>(std::max(threads, 1)));
    try {
        for (size_t t = 1; t < wanted; ++t)
            helpers.emplace_back(work);
    } catch (const std::system_error&) {
        // Fewer threads hash the same files.
    }
    work();
    for (std::thread& helper : helpers)
        helper.join();
    for (size_t k = 0; k < files.size(); ++k)
        hashes_.insert_or_assign(files[k].first, std::move(digests[k]));
}

void ContentHashes::Adopt(const std::string& file, FileDigests digests)
{
    hashes_.insert_or_assign(file, std::move(digests));
}

const std::string& ContentHashes::Of(const std::string& file)
{
    auto found = hashes_.find(file);
    if (found == hashes_.end())
        found = hashes_.emplace(file, ContentDigests(file, false)).first;
    return found->second.xxh3;
}

nlohmann::ordered_json InputsRecord(const CampaignSequence& sequence, const CampaignEncode& encode,
                                    const std::string& metrics, ContentHashes* hashes)
{
    const auto optional = [](const auto& value) {
        return value.has_value() ? nlohmann::ordered_json(*value) : nlohmann::ordered_json();
    };
    nlohmann::ordered_json inputs;
    inputs["original"] = FileRecord(sequence.original, sequence.originalFile, hashes);
    // The conditions' sheets name each bitstream by its MD5, taken in the
    // same read as its other hash; a decoded reconstruction has none.
    if (hashes != nullptr && encode.encoded)
        hashes->DigestsOf(encode.file);
    inputs["encode"] = FileRecord(encode.path, encode.file, hashes);
    if (hashes != nullptr && encode.encoded)
        inputs["encode"]["md5"] = hashes->DigestsOf(encode.file).md5;
    inputs["format"] = optional(sequence.format);
    inputs["fps"] = optional(encode.fps);
    inputs["rate"] = optional(encode.rate);
    inputs["frames"] = optional(sequence.frames);
    // Only a ladder's encode has a rung: other records keep their layout.
    if (encode.rung.has_value())
        inputs["rung"] = encode.rung->name;
    inputs["metrics"] = metrics;
    return inputs;
}

bool ReportIsCurrent(const std::string& path, const nlohmann::ordered_json& inputs)
{
    nlohmann::ordered_json recorded;
    {
        std::ifstream stream(path, std::ios::binary);
        if (!stream)
            return false;
        const nlohmann::ordered_json report = nlohmann::ordered_json::parse(stream, nullptr, false);
        if (!report.is_object() || !report.contains("summary") || !report["summary"].is_object() ||
            !report["summary"].contains("campaign"))
            return false;
        recorded = report["summary"]["campaign"];
    }
    const nlohmann::json then = WithoutMd5(nlohmann::json(recorded));
    const nlohmann::json now = WithoutMd5(nlohmann::json(inputs));
    if (then == now)
        return true;
    // The same content at another time or path (a campaign copied or
    // moved): the record takes the new ones, so that a table, which
    // compares them and does not hash, finds it current.
    const bool hashed = now.contains("original") && now["original"].contains("xxh3_128") && now.contains("encode") &&
                        now["encode"].contains("xxh3_128");
    return hashed && WithoutPlaces(then) == WithoutPlaces(now) && ReplaceRecord(path, recorded, inputs);
}

bool SameFileContent(const nlohmann::json& recorded, const nlohmann::json& now)
{
    return recorded.is_object() && now.is_object() && recorded.contains("xxh3_128") &&
           WithoutTime(recorded) == WithoutTime(now);
}

std::string ChangedInput(const nlohmann::json& recorded, const CampaignSequence& sequence,
                         const CampaignEncode& encode)
{
    const nlohmann::json now = WithoutRunFields(nlohmann::json(InputsRecord(sequence, encode, "", nullptr)));
    const nlohmann::json then = WithoutRunFields(recorded);
    const auto stale = [](const std::string& what) { return "stale: " + what + " changed since it was measured"; };
    if (!then.is_object())
        return stale("the manifest's row of " + encode.path);
    std::string retimed;
    for (const char* file : {"encode", "original"}) {
        const nlohmann::json was = then.value(file, nlohmann::json());
        if (was == now[file])
            continue;
        // A time alone tells nothing of the content: run settles it by hashing.
        if (WithoutTime(was) != WithoutTime(now[file]))
            return stale(now[file]["path"].get<std::string>());
        if (retimed.empty())
            retimed = "unverified: " + now[file]["path"].get<std::string>() + "'s time changed";
    }
    if (WithoutTimes(then) != WithoutTimes(now))
        return stale("the manifest's row of " + encode.path);
    return retimed;
}
