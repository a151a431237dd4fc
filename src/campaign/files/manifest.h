#ifndef SEQMETER_CAMPAIGN_FILES_MANIFEST_H
#define SEQMETER_CAMPAIGN_FILES_MANIFEST_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One encode of a campaign: a manifest row.
// The rung of a ladder an encode was made at: its frames' size, "WxH".
struct RungOfEncode {
    std::string name;
    int64_t width = 0;
    int64_t height = 0;
};

struct CampaignEncode {
    int line = 0;
    std::string config;
    std::string path;  // as the manifest writes it
    std::string file;  // as it is opened: relative to the manifest's folder
    bool encoded = false;  // decoded inside; else a decoded .y4m or .yuv
    std::optional<double> rate;  // kbit/s, where the manifest gives it
    std::optional<std::string> fps;  // N/D, for elementary streams without timing
    std::optional<std::string> point;  // the rate point it was encoded at, where told
    // Where the manifest has a rung column: the encode is measured scaled
    // up to its original's size.
    std::optional<RungOfEncode> rung;
    // What the test conditions' sheets name it by, where told.
    std::string testcfg;
    std::string method;
    std::string preset;
    std::optional<double> encodeSeconds;  // enc_time, dec_time: where no record of encode's tells
    std::optional<double> decodeSeconds;
    // The encode's report file name: its own file name with ".json".
    std::string ReportName() const;
};

// One sequence of the test set, with every encode of it.
struct CampaignSequence {
    std::string name;
    std::string category;
    std::string original;      // as the manifest writes it
    std::string originalFile;  // as it is opened
    std::optional<std::string> format;  // -f's form, for a .yuv original
    std::optional<int64_t> frames;      // the first frames measured; every frame where not given
    std::vector<CampaignEncode> encodes;
    bool HasConfig(const std::string& config) const;
};

// A test set: its sequences and configurations, each in the order the
// manifest first names it.
struct Manifest {
    std::string path;
    std::vector<CampaignSequence> sequences;
    std::vector<std::string> configs;
    // Header columns the campaign does not read, in their order: misspelt
    // optional ones, most likely.
    std::vector<std::string> unknownColumns;
};

// Reads and checks a manifest: a CSV file with a header line naming its
// columns (sequence, config, original and encode; rate, format, fps,
// category, frames, point, testcfg, method, preset, enc_time and dec_time
// optional; others listed in unknownColumns), one row
// per encode, paths relative to its folder. Ends the run with "Manifest F
// line N: ..." for the first row that is not a sound encode, before
// anything is written. Without checkFiles, the files are not looked at (a
// campaign's own copy, read for its table); folder, where given, is the
// prefix its relative paths are opened with (the first manifest's folder).
Manifest ReadManifest(const std::string& path, bool checkFiles = true,
                      const std::optional<std::string>& folder = std::nullopt);

// True for a frame rate as a manifest writes it: N/D or N, whole numbers
// above 0; its value as a decimal number, none where it is not one.
bool IsFrameRateText(const std::string& text);
std::optional<double> FrameRateValue(const std::string& text);

// True for names of letters, digits and ._+-, not starting with ".": they
// become folder names.
bool IsCampaignName(const std::string& name);

// The word the table's row of the sequences every configuration has takes
// after "mean:": no category may be named so, whose own row it would be.
extern const char* const kCommonSequencesWord;

// Why a category name is refused; empty where it is not.
std::string CategoryNameRefusal(const std::string& category);

#endif
