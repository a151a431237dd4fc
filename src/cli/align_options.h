#ifndef SEQMETER_CLI_ALIGN_OPTIONS_H
#define SEQMETER_CLI_ALIGN_OPTIONS_H

#include <cstdint>
#include <optional>
#include <string>

// The settings of one seqmeter-align run.
struct AlignSettings {
    std::optional<std::string> format;  // -f, checked by the run
    int64_t window = 30;                // -w: the largest step from one frame to the next
    double penalty = 3.0;               // -P: decibels a step other than +1 costs
    std::string mapfile;                // -j; empty when not given
    std::optional<std::string> threads; // -t, checked by the run
    std::optional<std::string> decoderThreads;  // -D, checked by the run
    std::string orgfile;
    std::string recfile;
};

// Penalties up to this many decibels.
constexpr double kMaxStepPenalty = 100;

// Windows up to this many originals.
constexpr int64_t kMaxAlignWindow = 1000;

// Fills settings from the words, the program name first. Returns only when
// every check passed; otherwise prints the usage text or an error on standard
// error and ends the process with status 255.
void ParseAlignOptions(int argc, const char* const argv[], AlignSettings& settings);

extern const char kAlignUsageText[];

#endif
