#ifndef SEQMETER_CAMPAIGN_FILES_INPUT_RECORD_H
#define SEQMETER_CAMPAIGN_FILES_INPUT_RECORD_H

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "campaign/files/file_digests.h"
#include "campaign/files/manifest.h"

// Each file's digests, taken once however many records name it: the MD5
// only of files asked for it.
class ContentHashes {
public:
    const std::string& Of(const std::string& file);  // XXH3-128
    const FileDigests& DigestsOf(const std::string& file);  // both
    // Takes the digests of these files at once, on up to threads threads,
    // a file a thread: each an MD5 too where its flag asks.
    void TakeAtOnce(const std::vector<std::pair<std::string, bool>>& files, int threads);
    bool Has(const std::string& file) const { return hashes_.count(file) != 0; }
    // Digests taken elsewhere, of the reads that measured the file.
    void Adopt(const std::string& file, FileDigests digests);

private:
    std::map<std::string, FileDigests> hashes_;
};

// What a record holds of a file: its path as the manifest (or a sequences
// file) writes it, its size, modification time and, where hashes is given,
// content hash.
nlohmann::ordered_json FileRecord(const std::string& path, const std::string& file, ContentHashes* hashes);

// What a campaign's report records of its inputs, so that a later run keeps
// it only for the same ones: the paths as the manifest writes them, their
// sizes, modification times and, where hashes is given, content hashes,
// and the manifest's settings of the encode.
nlohmann::ordered_json InputsRecord(const CampaignSequence& sequence, const CampaignEncode& encode,
                                    const std::string& metrics, ContentHashes* hashes);

// True where the report at path is whole and records these inputs, hashes
// and all. A report whose files have their recorded content at other
// modification times is current too: it is given the new times.
bool ReportIsCurrent(const std::string& path, const nlohmann::ordered_json& inputs);

// Whether two records of one file name the same content (path, size and
// content hash), whatever their times.
bool SameFileContent(const nlohmann::json& recorded, const nlohmann::json& now);

// Compares a report's record with the files as they are now, by size and
// modification time (no hashing, so that a table stays fast), and with the
// manifest's row. Empty where they agree, else why the report cannot be
// read: "stale: FILE changed since it was measured" (FILE as the manifest
// writes it, or "the manifest's row of ENCODE"), or "unverified: FILE's
// time changed" where only a time did, which a run settles by hashing.
std::string ChangedInput(const nlohmann::json& recorded, const CampaignSequence& sequence,
                         const CampaignEncode& encode);

#endif
