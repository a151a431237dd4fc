#ifndef SEQMETER_CAMPAIGN_CAMPAIGN_WORDS_H
#define SEQMETER_CAMPAIGN_CAMPAIGN_WORDS_H

#include <string>
#include <utility>
#include <vector>

// seqmeter-campaign's command lines: its usage and help, the words after
// a command, and the values its options take, each checked before any
// work starts.

// Prints the usage on standard error and ends the run with status 255.
[[noreturn]] void CampaignUsage();

// Prints the help on standard output and ends the run with status 0.
[[noreturn]] void CampaignHelp();

struct CommandWords {
    std::vector<std::pair<char, std::string>> options;  // -X VALUE, X one of the command's letters
    std::vector<std::string> operands;
};

// The words from argv[first] on; -h or --help anywhere prints the help.
CommandWords SplitWords(int argc, const char* const argv[], int first, const std::string& letters);

int CheckedCount(const std::string& text, const char* what);
std::string CheckedMetrics(const std::string& text);
std::string CheckedEngine(const std::string& text);
// -c's comma list, each column once.
std::vector<std::string> CheckedColumns(const std::string& text);

// libvmaf's module and models, checked before any job starts.
void CheckedVmafModel(const std::string& metricsText, const std::string& model);

#endif
