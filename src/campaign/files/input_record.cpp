#include "campaign/files/input_record.h"

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <md5.h>
#include <xxhash.h>

namespace {

constexpr size_t kHashReadBytes = 1 << 20;

}  // namespace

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

// The record without what only a run compares: the content hashes and the
// metrics (a table takes whatever metrics were measured).
nlohmann::json WithoutRunFields(nlohmann::json record)
{
    if (!record.is_object())
        return record;
    record.erase("metrics");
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

}  // namespace

namespace {

std::string Hex(const unsigned char* bytes, size_t count)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < count; ++i) {
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 15];
    }
    return text;
}

}  // namespace

FileDigests ContentDigests(const std::string& file)
{
    const int descriptor = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return {};
    XXH3_state_t* const state = XXH3_createState();
    if (state == nullptr)
        throw std::bad_alloc();
    XXH3_128bits_reset(state);
    MD5_CTX md5;
    MD5Init(&md5);
    std::vector<char> buffer(kHashReadBytes);
    bool readWhole = true;
    for (;;) {
        const ssize_t got = read(descriptor, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            readWhole = got == 0;
            break;
        }
        XXH3_128bits_update(state, buffer.data(), static_cast<size_t>(got));
        MD5Update(&md5, reinterpret_cast<const uint8_t*>(buffer.data()), static_cast<size_t>(got));
    }
    close(descriptor);
    const XXH128_hash_t hash = XXH3_128bits_digest(state);
    XXH3_freeState(state);
    uint8_t md5Digest[MD5_DIGEST_LENGTH];
    MD5Final(md5Digest, &md5);
    if (!readWhole)
        return {};
    XXH128_canonical_t canonical;
    XXH128_canonicalFromHash(&canonical, hash);
    return {Hex(canonical.digest, sizeof canonical.digest), Hex(md5Digest, sizeof md5Digest)};
}

std::string ContentHash(const std::string& file)
{
    return ContentDigests(file).xxh3;
}

const FileDigests& ContentHashes::DigestsOf(const std::string& file)
{
    auto found = hashes_.find(file);
    if (found == hashes_.end())
        found = hashes_.emplace(file, ContentDigests(file)).first;
    return found->second;
}

const std::string& ContentHashes::Of(const std::string& file)
{
    return DigestsOf(file).xxh3;
}

nlohmann::ordered_json InputsRecord(const CampaignSequence& sequence, const CampaignEncode& encode,
                                    const std::string& metrics, ContentHashes* hashes)
{
    const auto optional = [](const auto& value) {
        return value.has_value() ? nlohmann::ordered_json(*value) : nlohmann::ordered_json();
    };
    nlohmann::ordered_json inputs;
    inputs["original"] = FileRecord(sequence.original, sequence.originalFile, hashes);
    inputs["encode"] = FileRecord(encode.path, encode.file, hashes);
    // The conditions' sheets name each encode by its MD5.
    if (hashes != nullptr)
        inputs["encode"]["md5"] = hashes->DigestsOf(encode.file).md5;
    inputs["format"] = optional(sequence.format);
    inputs["fps"] = optional(encode.fps);
    inputs["rate"] = optional(encode.rate);
    inputs["frames"] = optional(sequence.frames);
    inputs["metrics"] = metrics;
    return inputs;
}

bool ReportIsCurrent(const std::string& path, const nlohmann::ordered_json& inputs)
{
    std::ifstream stream(path, std::ios::binary);
    if (!stream)
        return false;
    const nlohmann::json report = nlohmann::json::parse(stream, nullptr, false);
    if (!report.is_object() || !report.contains("summary") || !report["summary"].is_object() ||
        !report["summary"].contains("campaign"))
        return false;
    return WithoutMd5(report["summary"]["campaign"]) == WithoutMd5(nlohmann::json(inputs));
}

std::string ChangedInput(const nlohmann::json& recorded, const CampaignSequence& sequence,
                         const CampaignEncode& encode)
{
    const nlohmann::json now = WithoutRunFields(nlohmann::json(InputsRecord(sequence, encode, "", nullptr)));
    const nlohmann::json then = WithoutRunFields(recorded);
    if (!then.is_object())
        return "the manifest's row of " + encode.path;
    for (const char* file : {"encode", "original"})
        if (then.value(file, nlohmann::json()) != now[file])
            return now[file]["path"].get<std::string>();
    return then == now ? "" : "the manifest's row of " + encode.path;
}
